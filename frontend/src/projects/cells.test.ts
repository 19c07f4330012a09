import { describe, expect, it } from "vitest";
import { dateChange, percentChange, predecessorPlan } from "./cells";
import { computeSchedule } from "./schedule";
import { testItem } from "./testItems";

describe("percentChange", () => {
  const plain = { notApplicable: false, percentComplete: 20 };
  const na = { notApplicable: true, percentComplete: 0 };
  it.each([
    ["n/a", plain, { kind: "na" }],
    ["NA", plain, { kind: "na" }],
    ["-", plain, { kind: "na" }],
    ["n/a", na, null],
    ["40%", na, { kind: "clear-na", percent: 40 }],
    ["40%", plain, { kind: "percent", percent: 40 }],
    ["150", plain, { kind: "percent", percent: 100 }],
    ["-5", plain, { kind: "percent", percent: 0 }],
    ["-5%", na, { kind: "clear-na", percent: 0 }],
    ["-5", { notApplicable: false, percentComplete: 0 }, null],
    ["20", plain, null],
    ["abc", plain, null],
    ["", plain, null],
  ])("%s on %j", (text, item, want) => {
    expect(percentChange(text, item)).toEqual(want);
  });
});

describe("dateChange", () => {
  const dated = { startDate: "2024-05-01", endDate: "2024-05-05", isMilestone: false };
  it.each([
    ["duration", "3", { start: "2024-05-01", end: "2024-05-03", isMilestone: false }],
    ["duration", "5", null],
    ["duration", "", { start: "2024-05-01", end: null, isMilestone: false }],
    ["duration", "abc", null],
    ["duration", "-2", null],
    ["start", "2024-05-03", { start: "2024-05-03", end: "2024-05-07", isMilestone: false }],
    ["start", "2024-13-01", null],
    ["start", "tomorrow", null],
    ["end", "", { start: "2024-05-01", end: null, isMilestone: false }],
    ["end", "2024-05-05", null],
  ] as const)("%s %j", (column, text, want) => {
    expect(dateChange(column, text, dated, "2024-05-01")).toEqual(want);
  });
});

describe("predecessorPlan", () => {
  // 1 a · 1.1 a1 · 2 b · 3 c
  const items = [testItem("a"), testItem("a1", { parentUuid: "a" }), testItem("b", { position: 2000 }), testItem("c", { position: 3000 })];
  const schedule = computeSchedule(items, []);

  it("adds two links with their lags", () => {
    expect(predecessorPlan("1.1+2d, 3", "b", [], schedule)).toEqual({
      remove: [],
      lags: [],
      add: [
        { predUuid: "a1", lagDays: 2 },
        { predUuid: "c", lagDays: 0 },
      ],
    });
  });

  it.each([
    ["3 deletes the first and keeps the second", "3", { remove: ["l1"], lags: [], add: [] }],
    ["a new lag is set", "1.1+2d, 3-1d", { remove: [], lags: [{ uuid: "l2", lagDays: -1 }], add: [] }],
    ["the item's own number is ignored", "2, 1.1+2d, 3", { remove: [], lags: [], add: [] }],
    ["empty removes every link", "", { remove: ["l1", "l2"], lags: [], add: [] }],
  ])("%s", (_, text, want) => {
    const links = [
      { uuid: "l1", predUuid: "a1", succUuid: "b", lagDays: 2 },
      { uuid: "l2", predUuid: "c", succUuid: "b", lagDays: 0 },
      { uuid: "other", predUuid: "a1", succUuid: "c", lagDays: 0 },
    ];
    expect(predecessorPlan(text, "b", links, schedule)).toEqual(want);
  });
});
