// The "@" menu's dates, as calendar days in local time.

export interface DateItem {
  title: string;
  date: string;
  aliases: string[];
}

const pad = (n: number) => String(n).padStart(2, "0");
const isoDay = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** The calendar day `days` after `today`, as "YYYY-MM-DD" (no time-zone shift). */
export function addDays(today: Date, days: number): string {
  return isoDay(new Date(today.getFullYear(), today.getMonth(), today.getDate() + days));
}

const TYPED_DATE = /^\d{4}-\d{2}-\d{2}$/;

/** The date menu's items for a query: a typed date first, then today, tomorrow and next week. */
export function dateItems(today: Date, query: string): DateItem[] {
  const typed = query.trim();
  const items: DateItem[] = [
    { title: "Today", date: addDays(today, 0), aliases: ["today"] },
    { title: "Tomorrow", date: addDays(today, 1), aliases: ["tomorrow"] },
    { title: "Next week", date: addDays(today, 7), aliases: ["next", "week"] },
  ];
  return TYPED_DATE.test(typed) ? [{ title: `Insert @${typed}`, date: typed, aliases: [] }, ...items] : items;
}

const DATE_IN_PROGRESS = /^\d{1,4}(-\d{0,2}){0,2}$/;

/**
 * A query on its way to a full date ("2030-0"). No item's title holds it, and
 * the editor closes a menu left without items, so such a query keeps the
 * items unfiltered until the date is whole.
 */
export function isDateInProgress(query: string): boolean {
  const typed = query.trim();
  return DATE_IN_PROGRESS.test(typed) && !TYPED_DATE.test(typed);
}
