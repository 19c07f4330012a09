import { describe, expect, it } from "vitest";
import { addDays, dayBadge, dayTitle, followToday } from "./days";

describe("addDays", () => {
  it.each([
    ["2027-03-10", 1, "2027-03-11"],
    ["2027-02-28", 1, "2027-03-01"],
    ["2028-02-28", 1, "2028-02-29"],
    ["2027-01-01", -1, "2026-12-31"],
    ["2027-12-31", 1, "2028-01-01"],
    ["2027-03-31", -31, "2027-02-28"],
  ])("%s %i → %s", (date, delta, expected) => expect(addDays(date, delta)).toBe(expected));
});

describe("dayTitle", () => {
  it.each([
    ["2027-03-10", "Wednesday, March 10, 2027"],
    ["2026-12-17", "Thursday, December 17, 2026"],
    ["2028-02-29", "Tuesday, February 29, 2028"],
    ["2027-01-03", "Sunday, January 3, 2027"],
  ])("%s → %s", (date, expected) => expect(dayTitle(date)).toBe(expected));
});

describe("dayBadge", () => {
  it.each([
    ["2027-03-10", "2027-03-10", "Today"],
    ["2027-03-11", "2027-03-10", "Tomorrow"],
    ["2027-03-09", "2027-03-10", "Yesterday"],
    ["2027-03-12", "2027-03-10", null],
    ["2027-01-01", "2026-12-31", "Tomorrow"],
  ])("%s seen on %s → %s", (date, today, expected) => expect(dayBadge(date, today)).toBe(expected));
});

describe("followToday", () => {
  it.each([
    ["2027-03-10", "2027-03-10", "2027-03-11", "2027-03-11"],
    ["2027-03-05", "2027-03-10", "2027-03-11", "2027-03-05"],
  ])("%s (old %s, new %s) → %s", (selected, oldToday, newToday, expected) =>
    expect(followToday(selected, oldToday, newToday)).toBe(expected));
});
