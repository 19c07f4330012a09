import { Check } from "lucide-react";
import { completedTooltip, visibleEntries, type DayEntry } from "./entries";
import type { GridCell } from "./month";
import { TaskSquare } from "./TaskSquare";
import { TEXTS } from "./texts";

/** What pressing a cell does: open the day's sheet, pick the day for a new event, or nothing. */
export type CellAction = { kind: "sheet"; label: string } | { kind: "add"; label: string } | null;

function EntryLine({ entry, date, narrow }: { entry: DayEntry; date: string; narrow: boolean }) {
  const line = `flex min-w-0 items-center gap-1 rounded-sm px-1 ${narrow ? "h-4 text-[11px]" : "h-5 text-xs"}`;
  if (entry.kind === "event") {
    return (
      <li title={entry.title} className={`${line} font-medium text-white`} style={{ background: entry.color }}>
        <span className="truncate">{entry.title}</span>
      </li>
    );
  }
  if (entry.kind === "task") {
    return (
      <li title={entry.title} className={line}>
        <TaskSquare className="text-muted-foreground" />
        <span className="truncate">{entry.title}</span>
      </li>
    );
  }
  return (
    <li title={completedTooltip(entry.count, date)} className={`${line} text-muted-foreground`}>
      <Check aria-hidden className="size-3 shrink-0 text-green-600 dark:text-green-500" />
      <span className="truncate">
        {entry.count}
        {!narrow && TEXTS.completedWord}
      </span>
    </li>
  );
}

/** One day of the month grid: its number and as many entries as fit, the rest counted on an overflow line. */
export function DayCell({
  cell,
  entries,
  cap,
  narrow,
  today,
  action,
  onPress,
}: {
  cell: GridCell;
  entries: readonly DayEntry[];
  cap: number;
  narrow: boolean;
  today: boolean;
  action: CellAction;
  onPress: (cell: GridCell) => void;
}) {
  const { shown, hidden } = visibleEntries(entries, cap);
  const background = today ? "bg-primary/5" : cell.inMonth ? "bg-background" : "bg-muted/50";
  const className = `flex min-h-0 min-w-0 flex-col overflow-hidden border-b border-r p-0.5 text-left ${background} ${
    action ? "cursor-pointer hover:bg-accent/60 focus-visible:relative focus-visible:z-10 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring" : ""
  }`;
  const content = (
    <>
      <span
        className={`mb-0.5 inline-flex shrink-0 items-center justify-center self-start rounded-full text-xs leading-none ${
          narrow ? "h-4 min-w-4 px-0.5" : "h-5 min-w-5 px-1"
        } ${today ? "bg-primary font-semibold text-primary-foreground" : cell.inMonth ? "text-foreground" : "text-muted-foreground/70"}`}
      >
        {cell.day}
      </span>
      <ul className={`flex min-w-0 flex-col ${narrow ? "gap-0.5" : "gap-1"}`}>
        {shown.map((entry, i) => (
          <EntryLine key={entry.kind === "completed" ? "completed" : `${entry.kind}-${entry.id}-${i}`} entry={entry} date={cell.iso} narrow={narrow} />
        ))}
        {hidden > 0 && (
          <li className={`truncate px-1 font-medium text-muted-foreground ${narrow ? "h-4 text-[11px]" : "h-5 text-xs"}`}>
            +{hidden}
            {!narrow && TEXTS.moreWord}
          </li>
        )}
      </ul>
    </>
  );
  if (!action) {
    return (
      <div data-date={cell.iso} className={className}>
        {content}
      </div>
    );
  }
  return (
    <button type="button" data-date={cell.iso} aria-label={action.label} className={className} onClick={() => onPress(cell)}>
      {content}
    </button>
  );
}
