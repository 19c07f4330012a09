// The month grid: six weeks starting on Sunday, and the dates around it.

import { localDate } from "../client/dates";

export interface GridCell {
  /** local date "YYYY-MM-DD" */
  iso: string;
  day: number;
  inMonth: boolean;
}

/** The first day of a month, local time. */
export interface Month {
  year: number;
  /** 0 = January */
  month: number;
}

export const CELL_COUNT = 42;

export function monthOf(date: Date): Month {
  return { year: date.getFullYear(), month: date.getMonth() };
}

/** The month `delta` months after `m` (before it when negative). */
export function shiftMonth(m: Month, delta: number): Month {
  return monthOf(new Date(m.year, m.month + delta, 1));
}

/** The 42 cells of the grid: cell n is the date (year, month, 1 − w + n), w the weekday of the 1st. */
export function monthCells(m: Month): GridCell[] {
  const w = new Date(m.year, m.month, 1).getDay();
  const cells: GridCell[] = [];
  for (let n = 0; n < CELL_COUNT; n++) {
    const date = new Date(m.year, m.month, 1 - w + n);
    cells.push({ iso: localDate(date), day: date.getDate(), inMonth: date.getMonth() === m.month && date.getFullYear() === m.year });
  }
  return cells;
}

/** The dates of the first and the last cell. */
export function cellRange(cells: readonly GridCell[]): { from: string; to: string } {
  return { from: cells[0]?.iso ?? "", to: cells[cells.length - 1]?.iso ?? "" };
}

/** A local date "YYYY-MM-DD" at midnight, or null when the text is no real date (a 13th month, a 40th day). */
export function parseLocalDate(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(y, m - 1, d);
  if (date.getFullYear() !== y || date.getMonth() !== m - 1 || date.getDate() !== d) return null;
  return date;
}

/** The heading: long month name and numeric year in the default locale. */
export function monthHeading(m: Month, locale?: string): string {
  return new Date(m.year, m.month, 1).toLocaleDateString(locale, { month: "long", year: "numeric" });
}

/** A date with long weekday, long month and numeric day; text that is no date is given back as it is. */
export function longDate(iso: string, locale?: string): string {
  const date = parseLocalDate(iso);
  return date ? date.toLocaleDateString(locale, { weekday: "long", month: "long", day: "numeric" }) : iso;
}

/**
 * What an event reveal does to the screen: the month of the first ten
 * characters of `startAt` when they are a date (else the month stays), and
 * always back to all calendars.
 */
export function revealEvent(shown: Month, startAt: unknown): { month: Month; calendarFilter: null } {
  const date = typeof startAt === "string" ? parseLocalDate(startAt.slice(0, 10)) : null;
  return { month: date ? monthOf(date) : shown, calendarFilter: null };
}
