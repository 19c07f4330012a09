import { ChevronDown, ChevronRight } from "lucide-react";

/** The heading of a collapsible section of rows: pressing it shows or hides them. */
export function SectionHeading({ title, expanded, onToggle }: { title: string; expanded: boolean; onToggle(): void }) {
  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <div className="pt-4">
      <button
        type="button"
        aria-expanded={expanded}
        className="flex w-full items-center gap-1 px-3 py-1.5 text-left text-xs font-semibold uppercase tracking-wide text-muted-foreground hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
        onClick={onToggle}
      >
        <Chevron aria-hidden className="size-3.5" />
        {title}
      </button>
    </div>
  );
}
