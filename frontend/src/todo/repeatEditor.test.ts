import { describe, expect, it } from "vitest";
import { buildRule, cadenceLabel, repeatValues, type Cadence } from "./repeatEditor";

describe("buildRule", () => {
  it.each<[Cadence, number | string, number | string, number, string | null]>([
    ["months", 0, "", 31, '{"type":"months","n":1,"day":31}'],
    ["months", 1, 45, 10, '{"type":"months","n":1,"day":31}'],
    ["months", 2.7, 0, 15, '{"type":"months","n":2,"day":15}'],
    ["months", "x", -3, 15, '{"type":"months","n":1,"day":1}'],
    ["days", -2, 5, 5, '{"type":"days","n":1}'],
    ["days", "", 5, 5, '{"type":"days","n":1}'],
    ["weeks", 2, 5, 5, '{"type":"weeks","n":2}'],
    ["day_of_month", 4, "", 9, '{"type":"day_of_month","day":9}'],
    ["day_of_month", 4, 12.9, 9, '{"type":"day_of_month","day":12}'],
    ["none", 3, 12, 9, null],
  ])("%s, interval %j, day %j, due day %i → %s", (cadence, n, day, due, expected) => {
    expect(buildRule(cadence, n, day, due)).toBe(expected);
  });

  it("a days rule of 3 switched to months keeps the interval and takes the due day", () => {
    const values = repeatValues('{"type":"days","n":3}', 17);
    expect(values).toEqual({ cadence: "days", interval: 3, day: 17 });
    expect(buildRule("months", values.interval, values.day, 17)).toBe('{"type":"months","n":3,"day":17}');
  });
});

describe("repeatValues", () => {
  it.each<[string | null, ReturnType<typeof repeatValues>]>([
    [null, { cadence: "none", interval: 1, day: 8 }],
    ["not json", { cadence: "none", interval: 1, day: 8 }],
    ['{"type":"months","n":0,"day":3}', { cadence: "none", interval: 1, day: 8 }],
    ['{"type":"months","n":2,"day":3}', { cadence: "months", interval: 2, day: 3 }],
    ['{"type":"day_of_month","day":20}', { cadence: "day_of_month", interval: 1, day: 20 }],
  ])("%s", (text, expected) => {
    expect(repeatValues(text, 8)).toEqual(expected);
  });
});

describe("cadenceLabel", () => {
  it.each<[Cadence, number | string, string]>([
    ["none", 3, "Never"],
    ["days", 1, "Every day"],
    ["days", 3, "Every 3 days"],
    ["weeks", 1, "Every week"],
    ["weeks", 3, "Every 3 weeks"],
    ["months", 1, "Every month"],
    ["months", 3, "Every 3 months"],
    ["months", 0, "Every month"],
    ["day_of_month", 3, "Monthly on day…"],
  ])("%s with %j", (cadence, n, label) => {
    expect(cadenceLabel(cadence, n)).toBe(label);
  });
});
