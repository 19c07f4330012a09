import { ChevronRight } from "lucide-react";
import type { ReactNode } from "react";
import type { HeadingWidget } from "./config";
import { DASH_TEXTS } from "./texts";

/** A section's heading row: the fold button, the title and, when folded, how much it hides. */
export function SectionHeading({
  heading,
  folded,
  hidden,
  onToggle,
  controls,
}: {
  heading: HeadingWidget;
  folded: boolean;
  hidden: number;
  onToggle: () => void;
  controls: ReactNode;
}) {
  const Tag = heading.level === 3 ? "h3" : "h2";
  return (
    <div data-widget={heading.id} className="group flex min-h-9 items-center gap-1.5 pt-2">
      <button
        type="button"
        aria-expanded={!folded}
        aria-label={folded ? DASH_TEXTS.expand : DASH_TEXTS.collapse}
        title={folded ? DASH_TEXTS.expand : DASH_TEXTS.collapse}
        className="inline-flex size-7 shrink-0 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
        onClick={onToggle}
      >
        <ChevronRight aria-hidden className={`size-4 transition-transform ${folded ? "" : "rotate-90"}`} />
      </button>
      <Tag className={`min-w-0 truncate ${heading.level === 3 ? "text-sm font-medium text-muted-foreground" : "text-lg font-semibold"}`}>
        {heading.title || DASH_TEXTS.untitledSection}
      </Tag>
      {folded && hidden > 0 && <span className="shrink-0 rounded-full bg-muted px-2 py-0.5 text-xs text-muted-foreground">{DASH_TEXTS.hidden(hidden)}</span>}
      {controls}
    </div>
  );
}
