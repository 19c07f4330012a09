import { CalendarDays } from "lucide-react";
import { dueChip } from "./dueChip";

const TONE_CLASS = {
  overdue: "text-destructive border-destructive/40",
  today: "text-primary border-primary/40",
  upcoming: "text-muted-foreground",
} as const;

/** A task's due date as a small chip; muted (for a completed or archived task) it takes no colour. */
export function DueChip({ due, today, muted = false }: { due: string; today: string; muted?: boolean }) {
  const { label, tone } = dueChip(due, today);
  return (
    <span
      data-tone={muted ? "muted" : tone}
      className={`inline-flex shrink-0 items-center gap-1 rounded-full border px-1.5 py-px text-xs ${
        muted ? "text-muted-foreground opacity-70" : TONE_CLASS[tone]
      }`}
    >
      <CalendarDays className="size-3" aria-hidden />
      {label}
    </span>
  );
}
