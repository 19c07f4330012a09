import { describe, expect, it } from "vitest";
import { cellRange, longDate, monthCells, parseLocalDate, revealEvent, shiftMonth } from "./month";

describe("monthCells", () => {
  it("starts a month whose first day is a Sunday on that day (February 2026)", () => {
    const cells = monthCells({ year: 2026, month: 1 });
    expect(cells[0]).toEqual({ iso: "2026-02-01", day: 1, inMonth: true });
    expect(cells[41]).toEqual({ iso: "2026-03-14", day: 14, inMonth: false });
    expect(cellRange(cells)).toEqual({ from: "2026-02-01", to: "2026-03-14" });
  });

  it.each([
    ["January 2026 (starts Thursday)", 2026, 0, "2025-12-28", "2026-02-07"],
    ["March 2026 (starts Sunday, 31 days)", 2026, 2, "2026-03-01", "2026-04-11"],
    ["May 2026 (starts Friday)", 2026, 4, "2026-04-26", "2026-06-06"],
    ["December 2026 (into the next year)", 2026, 11, "2026-11-29", "2027-01-09"],
    ["February 2028 (leap year)", 2028, 1, "2028-01-30", "2028-03-11"],
  ])("%s", (_name, year, month, first, last) => {
    const cells = monthCells({ year, month });
    expect(cells).toHaveLength(42);
    expect(cellRange(cells)).toEqual({ from: first, to: last });
    expect(new Date(`${cells[0].iso}T00:00`).getDay()).toBe(0);
    expect(cells.filter((c) => c.inMonth).map((c) => c.day)).toEqual(
      Array.from({ length: new Date(year, month + 1, 0).getDate() }, (_, i) => i + 1),
    );
  });

  it("ends every month of two years in the following month", () => {
    for (let i = 0; i < 24; i++) {
      const m = shiftMonth({ year: 2026, month: 0 }, i);
      const cells = monthCells(m);
      expect(cells).toHaveLength(42);
      expect(cells[41].inMonth).toBe(false);
      expect(cells[41].iso > `${m.year}-${String(m.month + 1).padStart(2, "0")}-31`).toBe(true);
    }
  });
});

describe("shiftMonth", () => {
  it.each([
    [{ year: 2026, month: 0 }, -1, { year: 2025, month: 11 }],
    [{ year: 2026, month: 11 }, 1, { year: 2027, month: 0 }],
    [{ year: 2026, month: 5 }, 1, { year: 2026, month: 6 }],
  ])("%o moved by %i is %o", (m, d, want) => expect(shiftMonth(m, d)).toEqual(want));
});

describe("parseLocalDate and longDate", () => {
  it.each(["2027-13-40", "2026-02-30", "2026-2-3", "", "soon"])("%j is no date", (text) => {
    expect(parseLocalDate(text)).toBeNull();
    expect(longDate(text, "en-US")).toBe(text);
  });

  it("writes the long weekday, month and day", () => {
    expect(longDate("2026-02-03", "en-US")).toBe("Tuesday, February 3");
  });
});

describe("revealEvent", () => {
  const shown = { year: 2026, month: 1 };
  it.each([
    ["an event in another year", "2027-07-04 09:30:00", { year: 2027, month: 6 }],
    ["a plain date", "2025-11-30", { year: 2025, month: 10 }],
    ["no valid date: the month stays", "2027-13-40", shown],
    ["not a text: the month stays", 42, shown],
  ])("%s", (_name, startAt, month) => {
    expect(revealEvent(shown, startAt)).toEqual({ month, calendarFilter: null });
  });
});
