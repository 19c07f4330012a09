import { describe, expect, it } from "vitest";
import { dueChip, nextDay } from "./dueChip";

describe("dueChip", () => {
  it.each([
    ["yesterday is overdue", "2026-03-03", "2026-03-04", "Mar 3", "overdue"],
    ["last year is overdue with its year", "2025-12-31", "2026-01-01", "Dec 31, 2025", "overdue"],
    ["today", "2026-03-04", "2026-03-04", "Today", "today"],
    ["tomorrow", "2026-03-05", "2026-03-04", "Tomorrow", "upcoming"],
    ["tomorrow across a month end", "2026-03-01", "2026-02-28", "Tomorrow", "upcoming"],
    ["tomorrow across a year end", "2027-01-01", "2026-12-31", "Tomorrow", "upcoming"],
    ["the 29th of February in a leap year is tomorrow", "2028-02-29", "2028-02-28", "Tomorrow", "upcoming"],
    ["later this year", "2026-03-06", "2026-03-04", "Mar 6", "upcoming"],
    ["another year", "2027-03-04", "2026-03-04", "Mar 4, 2027", "upcoming"],
    ["single-digit day without a leading zero", "2026-11-09", "2026-03-04", "Nov 9", "upcoming"],
  ])("%s: %s on %s → %s (%s)", (_, due, today, label, tone) => {
    expect(dueChip(due, today)).toEqual({ label, tone });
  });
});

describe("nextDay", () => {
  it.each([
    ["2026-03-29", "2026-03-30"],
    ["2026-10-25", "2026-10-26"],
    ["2027-02-28", "2027-03-01"],
  ])("%s → %s", (day, next) => {
    expect(nextDay(day)).toBe(next);
  });
});
