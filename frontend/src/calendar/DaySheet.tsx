import { ActionSheet, type SheetItem } from "../shell/kit/ActionSheet";
import { calendarDot } from "./CalendarDot";
import { completedSheetLabel, type DayEntry } from "./entries";
import { longDate } from "./month";
import { TaskSquare } from "./TaskSquare";

const nothing = () => {};

function sheetItem(entry: DayEntry): SheetItem {
  if (entry.kind === "event") {
    const Dot = calendarDot(entry.color);
    return { key: `event:${entry.id}`, label: entry.title, icon: <Dot />, onSelect: nothing };
  }
  if (entry.kind === "task") return { key: `task:${entry.id}`, label: entry.title, icon: <TaskSquare className="text-muted-foreground" />, onSelect: nothing };
  return { key: "completed", label: completedSheetLabel(entry.count), onSelect: nothing };
}

/** Every entry of one day, uncapped, in a sheet from the bottom (touch screens); choosing one only closes it. */
export function DaySheet({ date, entries, onClose }: { date: string | null; entries: readonly DayEntry[]; onClose: () => void }) {
  return <ActionSheet open={date !== null} title={date === null ? undefined : longDate(date)} items={entries.map(sheetItem)} onClose={onClose} />;
}
