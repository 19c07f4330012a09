import { describe, expect, it } from "vitest";
import { midpoint, pastePositions, positionAfter, positionBefore } from "./positions";
import { testItem } from "./testItems";

const sibs = (...positions: number[]) => positions.map((position, i) => testItem(`s${i}`, { position }));

describe("midpoint", () => {
  it.each([
    [null, null, 1000],
    [null, 1, null],
    [null, 2, 1],
    [null, 1001, 500],
    [1000, null, 2000],
    [1000, 2000, 1500],
    [1000, 1001, null],
    [1000, 1002, 1001],
    [5, 5, null],
  ])("between %s and %s: %s", (p, n, want) => {
    expect(midpoint(p, n)).toBe(want);
  });
});

describe("positionAfter", () => {
  it.each([
    ["no siblings, at the end", sibs(), null, [], 1000],
    ["at the end", sibs(1000, 2000), null, [], 3000],
    ["after the last", sibs(1000, 2000), "s1", [], 3000],
    ["between two", sibs(1000, 2000), "s0", [], 1500],
    ["a sibling not found", sibs(1000, 2000), "gone", [], 1000],
    ["no room: renumber, then 1500", sibs(1000, 1001), "s0", [1000, 2000], 1500],
  ])("%s", (_, siblings, after, renumber, position) => {
    const plan = positionAfter(siblings, after);
    expect(plan.renumber.map((r) => r.position)).toEqual(renumber);
    expect(plan.position).toBe(position);
  });
});

describe("positionBefore", () => {
  it.each([
    ["before the first", sibs(1000, 2000), "s0", [], 500],
    ["between two", sibs(1000, 2000), "s1", [], 1500],
    ["a sibling not found", sibs(1000), "gone", [], 1000],
    ["the first at 1: renumber, then 500", sibs(1, 2), "s0", [1000, 2000], 500],
    ["no room: renumber, then 1500", sibs(1000, 1001), "s1", [1000, 2000], 1500],
  ])("%s", (_, siblings, before, renumber, position) => {
    const plan = positionBefore(siblings, before);
    expect(plan.renumber.map((r) => r.position)).toEqual(renumber);
    expect(plan.position).toBe(position);
  });
});

describe("pastePositions", () => {
  it.each([
    ["three lines between 1000 and 2000", sibs(1000, 2000), "s0", 3, [], [1250, 1500, 1750]],
    ["no next sibling", sibs(1000, 2000), "s1", 2, [], [3000, 4000]],
    ["no anchor: after the last", sibs(1000, 2000), null, 2, [], [3000, 4000]],
    ["no anchor and no siblings", sibs(), null, 2, [], [1000, 2000]],
    ["no gap: renumber with room for all", sibs(1000, 1002, 5000), "s0", 2, [3000, 6000, 9000], [4000, 5000]],
  ])("%s", (_, siblings, anchor, count, renumber, positions) => {
    const plan = pastePositions(siblings, anchor, count);
    expect(plan.renumber.map((r) => r.position)).toEqual(renumber);
    expect(plan.positions).toEqual(positions);
  });
});
