import { ChevronDown, ChevronRight, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { useStoredFlag } from "../reading/useStoredFlag";
import { expandedKey } from "./texts";

/** One part of the day under a heading that folds it away; the choice is kept per title. */
export function Section({ title, icon: Icon, children }: { title: string; icon: LucideIcon; children: ReactNode }) {
  const [expanded, setExpanded] = useStoredFlag(expandedKey(title), true);
  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <section aria-label={title} className="border-b py-2 last:border-b-0">
      <h3>
        <button
          type="button"
          aria-expanded={expanded}
          onClick={() => setExpanded(!expanded)}
          className="flex w-full items-center gap-2 rounded-md px-2 py-1 text-left text-sm font-semibold hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
        >
          <Chevron aria-hidden className="size-4 text-muted-foreground" />
          <Icon aria-hidden className="size-4 text-muted-foreground" />
          {title}
        </button>
      </h3>
      {expanded && <div className="flex flex-col gap-0.5 px-2 pt-1">{children}</div>}
    </section>
  );
}
