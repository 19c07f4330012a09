import { describe, expect, it } from "vitest";
import { nextDueDate, parseRule, type RepeatRule } from "./recurrence";

describe("parseRule", () => {
  it.each([
    ['{"type":"days","n":1}', { type: "days", n: 1 }],
    ['{"type":"weeks","n":2}', { type: "weeks", n: 2 }],
    ['{"type":"months","n":1,"day":31}', { type: "months", n: 1, day: 31 }],
    ['{"type":"day_of_month","day":15}', { type: "day_of_month", day: 15 }],
  ])("reads %s", (text, rule) => {
    expect(parseRule(text)).toEqual(rule);
  });

  it.each([
    [null],
    ["not json"],
    ["{"],
    ["[]"],
    ["null"],
    ['"days"'],
    ['{"type":"days","n":0}'],
    ['{"type":"days","n":1.5}'],
    ['{"type":"days","n":"2"}'],
    ['{"type":"weeks"}'],
    ['{"type":"months","n":1}'],
    ['{"type":"months","n":1,"day":32}'],
    ['{"type":"day_of_month","day":0}'],
    ['{"type":"years","n":1}'],
    ['{"type":"days","n":1,"day":3}'],
  ])("gives no rule for %s", (text) => {
    expect(parseRule(text)).toBeNull();
  });
});

describe("nextDueDate", () => {
  const monthly31: RepeatRule = { type: "months", n: 1, day: 31 };
  const on15: RepeatRule = { type: "day_of_month", day: 15 };
  it.each<[string, RepeatRule, string, string, string]>([
    ["monthly on the 31st into February", monthly31, "2027-01-31", "2027-01-31", "2027-02-28"],
    ["monthly on the 31st back to March", monthly31, "2027-02-28", "2027-02-28", "2027-03-31"],
    ["monthly on the 31st in a leap year", monthly31, "2028-01-31", "2028-01-31", "2028-02-29"],
    ["monthly across the year end", { type: "months", n: 2, day: 10 }, "2027-12-10", "2027-12-10", "2028-02-10"],
    ["day of month from that day", on15, "2027-03-15", "2027-03-15", "2027-04-15"],
    ["day of month from before it", on15, "2027-03-10", "2027-03-10", "2027-03-15"],
    ["day of month 31 from April", { type: "day_of_month", day: 31 }, "2027-04-30", "2027-04-30", "2027-05-31"],
    ["daily a week overdue", { type: "days", n: 1 }, "2027-03-03", "2027-03-10", "2027-03-10"],
    ["every three days overdue", { type: "days", n: 3 }, "2027-03-01", "2027-03-09", "2027-03-10"],
    ["weekly across the month end", { type: "weeks", n: 1 }, "2027-01-28", "2027-01-28", "2027-02-04"],
    ["weekly due in the future", { type: "weeks", n: 2 }, "2027-06-01", "2027-03-01", "2027-06-15"],
  ])("%s", (_, rule, start, today, next) => {
    expect(nextDueDate(rule, start, today)).toBe(next);
  });
});
