import { ChevronDown, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";

/** A collapsible group of rows under a heading button. */
export function Section({ title, expanded, onToggle, children }: { title: string; expanded: boolean; onToggle(): void; children: ReactNode }) {
  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <section aria-label={title} className="mt-4">
      <button
        type="button"
        aria-expanded={expanded}
        className="flex w-full items-center gap-1 px-3 py-1.5 text-xs font-semibold uppercase tracking-wide text-muted-foreground hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
        onClick={onToggle}
      >
        <Chevron aria-hidden className="size-3.5" />
        {title}
      </button>
      {expanded && <div role="list">{children}</div>}
    </section>
  );
}
