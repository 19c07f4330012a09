// What every card of the download page draws with: the card, its buttons and badges.
import { Download } from "lucide-react";
import type { ReactNode } from "react";
import { ExternalLink } from "../client/links";
import { track } from "../shell/analytics";
import type { Store } from "./links";

const clicked = (store: Store) => () => track("download_click", { store });

/** One way to get the program: a title, an optional lead, its links and a note. */
export function DownloadCard({
  title,
  icon,
  subtitle,
  lead,
  note,
  children,
}: {
  title: string;
  icon?: ReactNode;
  subtitle?: string;
  lead?: string;
  note: ReactNode;
  children: ReactNode;
}) {
  return (
    <section aria-label={title} className="space-y-3 rounded-xl border bg-card/95 p-5 text-card-foreground shadow-sm">
      <div>
        <h2 className="flex items-center gap-2 text-lg font-semibold">
          {icon}
          {title}
        </h2>
        {subtitle && <p className="text-sm text-muted-foreground">{subtitle}</p>}
      </div>
      {lead && <p className="text-sm">{lead}</p>}
      <div className="flex flex-wrap items-center gap-3">{children}</div>
      <p className="text-xs leading-relaxed text-muted-foreground">{note}</p>
    </section>
  );
}

const buttonClass =
  "inline-flex items-center gap-2 rounded-md px-4 py-2 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring";

/** A file served by the page's origin: the browser downloads it in place. */
export function DirectDownload({ href, store, children, primary = true }: { href: string; store: Store; children: ReactNode; primary?: boolean }) {
  return (
    <a
      href={href}
      onClick={clicked(store)}
      className={`${buttonClass} ${primary ? "bg-primary text-primary-foreground hover:opacity-90" : "border hover:bg-accent"}`}
    >
      <Download aria-hidden className="size-4" />
      {children}
    </a>
  );
}

/** A store listing: a new tab, or the system's browser inside the desktop window. */
export function StoreLink({ href, store, children, className = buttonClass }: { href: string; store: Store; children: ReactNode; className?: string }) {
  return (
    <ExternalLink href={href} onClick={clicked(store)} className={className}>
      {children}
    </ExternalLink>
  );
}

const badgeLinkClass = "inline-block rounded-md focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring";

/**
 * A store badge. With a dark variant the image follows the appearance;
 * Google's one image is drawn taller, as its artwork carries its own margin.
 */
export function StoreBadge({ href, store, alt, light, dark, tall = false }: { href: string; store: Store; alt: string; light: string; dark?: string; tall?: boolean }) {
  const size = tall ? "h-[58px] w-auto -my-[9px]" : "h-10 w-auto";
  return (
    <StoreLink href={href} store={store} className={badgeLinkClass}>
      {dark ? (
        <>
          <img src={light} alt={alt} className={`${size} dark:hidden`} />
          <img src={dark} alt={alt} className={`${size} hidden dark:block`} />
        </>
      ) : (
        <img src={light} alt={alt} className={size} />
      )}
    </StoreLink>
  );
}
