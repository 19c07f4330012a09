import { ChevronLeft, ChevronRight } from "lucide-react";
import { FilterButton } from "../services/tags";
import { dayBadge, dayTitle } from "./days";
import { TEXTS } from "./texts";

const arrow = "inline-flex size-8 shrink-0 items-center justify-center rounded-md hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

/** The day between its arrows, its badge next to today, the view filter and a way back to today. */
export function AgendaHeader({ day, today, onShift, onToday }: { day: string; today: string; onShift: (delta: number) => void; onToday: () => void }) {
  const badge = dayBadge(day, today);
  return (
    <header data-tour="agenda-day" className="flex flex-wrap items-center gap-x-3 gap-y-2 border-b px-3 py-2">
      <div className="flex min-w-0 items-center gap-1">
        <button type="button" aria-label={TEXTS.previousDay} className={arrow} onClick={() => onShift(-1)}>
          <ChevronLeft aria-hidden className="size-4" />
        </button>
        <button type="button" aria-label={TEXTS.nextDay} className={arrow} onClick={() => onShift(1)}>
          <ChevronRight aria-hidden className="size-4" />
        </button>
        <h2 aria-live="polite" className="min-w-0 truncate px-1 text-base font-semibold">
          {dayTitle(day)}
        </h2>
        {badge && (
          <span
            data-badge={badge}
            className={`shrink-0 rounded-full px-2 py-0.5 text-xs font-medium ${
              badge === "Today" ? "bg-primary text-primary-foreground" : "bg-muted text-muted-foreground"
            }`}
          >
            {badge}
          </span>
        )}
      </div>
      <div className="ml-auto flex items-center gap-1.5">
        <FilterButton />
        {day !== today && (
          <button type="button" onClick={onToday} className="h-8 rounded-md border px-3 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring">
            {TEXTS.today}
          </button>
        )}
      </div>
    </header>
  );
}
