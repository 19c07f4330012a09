// The due chip: how a due date reads next to today (both local "YYYY-MM-DD"
// dates, compared as text).

export type DueTone = "overdue" | "today" | "upcoming";

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function parts(date: string): [number, number, number] | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return mo >= 1 && mo <= 12 && d >= 1 && d <= 31 ? [y, mo, d] : null;
}

/** The local date after `date` ("YYYY-MM-DD"), counted in calendar days. */
export function nextDay(date: string): string {
  const p = parts(date);
  if (!p) return date;
  const next = new Date(Date.UTC(p[0], p[1] - 1, p[2] + 1));
  return next.toISOString().slice(0, 10);
}

/** "Mar 4", or "Mar 4, 2027" when the year is not today's; an unreadable date reads as given. */
export function dueDateLabel(due: string, today: string): string {
  const p = parts(due);
  if (!p) return due;
  const label = `${MONTHS[p[1] - 1]} ${p[2]}`;
  return due.slice(0, 4) === today.slice(0, 4) ? label : `${label}, ${p[0]}`;
}

/** The chip's text and tone for a task due on `due`, seen on `today`. */
export function dueChip(due: string, today: string): { label: string; tone: DueTone } {
  if (due < today) return { label: dueDateLabel(due, today), tone: "overdue" };
  if (due === today) return { label: "Today", tone: "today" };
  if (due === nextDay(today)) return { label: "Tomorrow", tone: "upcoming" };
  return { label: dueDateLabel(due, today), tone: "upcoming" };
}
