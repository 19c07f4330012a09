// The selected day: calendar arithmetic on local "YYYY-MM-DD" dates and the
// title the header shows for it.

const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

function utcDay(date: string): Date {
  const [y, m, d] = date.split("-").map(Number);
  const day = new Date(Date.UTC(2000, m - 1, d));
  day.setUTCFullYear(y);
  return day;
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** `date` moved by `delta` calendar days. */
export function addDays(date: string, delta: number): string {
  const day = utcDay(date);
  day.setUTCDate(day.getUTCDate() + delta);
  return `${pad(day.getUTCFullYear(), 4)}-${pad(day.getUTCMonth() + 1)}-${pad(day.getUTCDate())}`;
}

/** "Wednesday, March 10, 2027". */
export function dayTitle(date: string): string {
  const day = utcDay(date);
  return `${WEEKDAYS[day.getUTCDay()]}, ${MONTHS[day.getUTCMonth()]} ${day.getUTCDate()}, ${day.getUTCFullYear()}`;
}

export type DayBadge = "Today" | "Tomorrow" | "Yesterday";

/** The badge beside the title when the day is next to today, else null. */
export function dayBadge(date: string, today: string): DayBadge | null {
  if (date === today) return "Today";
  if (date === addDays(today, 1)) return "Tomorrow";
  if (date === addDays(today, -1)) return "Yesterday";
  return null;
}

/** The selected day after today was read again: one that was the old today follows it. */
export const followToday = (selected: string, oldToday: string, newToday: string) => (selected === oldToday ? newToday : selected);
