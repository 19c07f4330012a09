// Pieces every settings section draws with.
import type { ReactNode } from "react";

export const sectionTitleClass = "text-sm font-semibold";
export const smallButtonClass =
  "inline-flex items-center gap-1.5 rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring disabled:opacity-50 disabled:hover:bg-transparent";
export const noteClass = "text-xs text-muted-foreground";
export const fieldClass =
  "rounded-md border border-input bg-background px-2 py-1.5 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring";

/** One titled section of the dialog; `action` sits at the right of the title. */
export function Section({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  const id = `settings-${title.toLowerCase().replace(/[^a-z]+/g, "-")}`;
  return (
    <section aria-labelledby={id} className="space-y-2 border-t pt-4 first:border-t-0 first:pt-0">
      <div className="flex items-center justify-between gap-2">
        <h3 id={id} className={sectionTitleClass}>
          {title}
        </h3>
        {action}
      </div>
      {children}
    </section>
  );
}

/** A failure line in the destructive colour, or nothing. */
export function ErrorLine({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p role="alert" className="text-sm break-words text-destructive">
      {text}
    </p>
  );
}
