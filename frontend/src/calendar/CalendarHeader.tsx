import { ChevronLeft, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";
import { FilterButton } from "../services/tags";
import { monthHeading, type Month } from "./month";
import { TEXTS } from "./texts";

const arrow =
  "inline-flex size-8 items-center justify-center rounded-md hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

/** The month's name between its arrows on the left; the view filter and the quick-add form on the right. */
export function CalendarHeader({ month, onShift, quickAdd }: { month: Month; onShift: (delta: number) => void; quickAdd: ReactNode }) {
  return (
    <header className="flex flex-wrap items-center gap-x-3 gap-y-2 border-b px-3 py-2">
      <div className="flex min-w-0 items-center gap-1">
        <button type="button" aria-label={TEXTS.previousMonth} className={arrow} onClick={() => onShift(-1)}>
          <ChevronLeft aria-hidden className="size-4" />
        </button>
        <h2 aria-live="polite" className="min-w-36 px-1 text-center text-base font-semibold">
          {monthHeading(month)}
        </h2>
        <button type="button" aria-label={TEXTS.nextMonth} className={arrow} onClick={() => onShift(1)}>
          <ChevronRight aria-hidden className="size-4" />
        </button>
      </div>
      <div className="ml-auto flex min-w-0 items-center gap-1.5">
        <FilterButton />
        {quickAdd}
      </div>
    </header>
  );
}
