import { describe, expect, it } from "vitest";
import { readCollapsed, subtreeOf, visibleRows } from "./rows";
import { computeSchedule, scheduleRows } from "./schedule";
import { testItem } from "./testItems";

// 1 a · 1.1 a1 · 1.1.1 a1x · 1.2 a2 · 2 b
const items = [
  testItem("a"),
  testItem("a1", { parentUuid: "a" }),
  testItem("a1x", { parentUuid: "a1" }),
  testItem("a2", { parentUuid: "a", position: 2000 }),
  testItem("b", { position: 2000 }),
];
const rows = scheduleRows(items, computeSchedule(items, []));

describe("visibleRows", () => {
  it.each([
    ["nothing collapsed", [], null, ["a", "a1", "a1x", "a2", "b"]],
    ["a collapsed", ["a"], null, ["a", "b"]],
    ["a1 collapsed", ["a1"], null, ["a", "a1", "a2", "b"]],
    ["a leaf in the set changes nothing", ["b"], null, ["a", "a1", "a1x", "a2", "b"]],
    ["the filter lets a1x and its ancestors through", [], ["a", "a1", "a1x"], ["a", "a1", "a1x"]],
    ["a collapsed ancestor hides a passing row", ["a1"], ["a", "a1", "a1x"], ["a", "a1"]],
  ])("%s", (_, collapsed, passing, want) => {
    const pass = passing === null ? undefined : (u: string) => passing.includes(u);
    const got = visibleRows(rows, new Set(collapsed), pass).map((r) => r.item.uuid);
    expect(got).toEqual(want);
  });

  it("gives each row its outline parent", () => {
    expect(visibleRows(rows, new Set()).map((r) => r.parentUuid)).toEqual([null, "a", "a1", "a", null]);
  });
});

describe("subtreeOf and readCollapsed", () => {
  it("collects an item with everything under it", () => {
    expect([...subtreeOf(items, "a")].sort()).toEqual(["a", "a1", "a1x", "a2"]);
    expect([...subtreeOf(items, "b")]).toEqual(["b"]);
  });

  it.each([
    [null, []],
    ["not json", []],
    ['{"a":1}', []],
    ['["x", 3, "y"]', ["x", "y"]],
  ])("reads %s as %j", (text, want) => {
    expect([...readCollapsed(text)]).toEqual(want);
  });
});
