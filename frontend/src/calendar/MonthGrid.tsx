import { useRef } from "react";
import { entryCap, gridRows, type DayEntry } from "./entries";
import { DayCell, type CellAction } from "./DayCell";
import { longDate, type GridCell } from "./month";
import { TEXTS } from "./texts";
import { useCellHeight } from "./useCellHeight";

const NO_ENTRIES: DayEntry[] = [];

/**
 * The six weeks of the shown month. The rows share the area's height, never
 * less than a few lines each; when they do not fit the area scrolls and the
 * weekday headings stay at its top.
 */
export function MonthGrid({
  cells,
  days,
  today,
  narrow,
  coarse,
  canAdd,
  onOpenDay,
  onPickDay,
}: {
  cells: readonly GridCell[];
  days: ReadonlyMap<string, readonly DayEntry[]>;
  today: string;
  narrow: boolean;
  /** a touch screen: days with entries open their sheet */
  coarse: boolean;
  /** a calendar to add events to exists */
  canAdd: boolean;
  onOpenDay: (iso: string) => void;
  onPickDay: (iso: string) => void;
}) {
  const area = useRef<HTMLDivElement>(null);
  const heading = useRef<HTMLDivElement>(null);
  const cellHeight = useCellHeight(area, heading, cells.length);
  const cap = entryCap(cellHeight, narrow);
  const rows = gridRows(cells.length);

  const actionFor = (cell: GridCell, entries: readonly DayEntry[]): CellAction => {
    if (coarse && entries.length > 0) return { kind: "sheet", label: TEXTS.showItems(longDate(cell.iso)) };
    if (!narrow && canAdd) return { kind: "add", label: TEXTS.addEventOn(longDate(cell.iso)) };
    return null;
  };

  return (
    <div ref={area} aria-label={TEXTS.monthGrid} role="region" className="min-h-0 flex-1 overflow-auto">
      <div className="flex min-h-full flex-col">
        <div ref={heading} className="sticky top-0 z-10 grid shrink-0 grid-cols-7 border-b bg-background">
          {TEXTS.weekdays.map((day) => (
            <div key={day} className="px-1 py-1 text-center text-xs font-medium text-muted-foreground">
              {day}
            </div>
          ))}
        </div>
        <div
          className="grid flex-1 grid-cols-[repeat(7,minmax(0,1fr))] border-l"
          style={{ gridTemplateRows: `repeat(${rows}, minmax(${narrow ? "4.5rem" : "6rem"}, 1fr))` }}
        >
          {cells.map((cell) => {
            const entries = days.get(cell.iso) ?? NO_ENTRIES;
            return (
              <DayCell
                key={cell.iso}
                cell={cell}
                entries={entries}
                cap={cap}
                narrow={narrow}
                today={cell.iso === today}
                action={actionFor(cell, entries)}
                onPress={(c) => (coarse && entries.length > 0 ? onOpenDay(c.iso) : onPickDay(c.iso))}
              />
            );
          })}
        </div>
      </div>
    </div>
  );
}
