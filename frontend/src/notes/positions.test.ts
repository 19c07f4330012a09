import { describe, expect, it } from "vitest";
import { dropZone, planReorder, positionBetween, positionUnder } from "./positions";

describe("dropZone", () => {
  it.each([
    ["top third", 5, 30, false, "before"],
    ["just above a third", 9.9, 30, false, "before"],
    ["middle", 15, 30, false, "into"],
    ["exactly a third is the middle", 10, 30, false, "into"],
    ["exactly two thirds is the middle", 20, 30, false, "into"],
    ["bottom third", 25, 30, false, "after"],
    ["a tag filter always re-parents", 2, 30, true, "into"],
    ["a row without height", 0, 0, false, "into"],
    ["a row of negative height", 3, -4, false, "into"],
  ] as const)("%s", (_name, y, h, filtered, zone) => {
    expect(dropZone(y, h, filtered)).toBe(zone);
  });
});

describe("positionBetween", () => {
  it.each([
    ["no neighbours", null, null, 1000],
    ["before a first sibling at 1", null, 1, null],
    ["before a first sibling at 3000", null, 3000, 1500],
    ["before a first sibling at 3", null, 3, 1],
    ["after a last sibling", 2000, null, 3000],
    ["between 1000 and 1001", 1000, 1001, null],
    ["between 1000 and 3000", 1000, 3000, 2000],
    ["between 1000 and 1002", 1000, 1002, 1001],
  ])("%s", (_name, a, b, expected) => {
    expect(positionBetween(a, b)).toBe(expected);
  });
});

const p = (uuid: string, parentUuid: string | null, position: number) => ({ uuid, parentUuid, position });

describe("positionUnder", () => {
  const pages = [p("f", null, 1000), p("x", "f", 1000), p("y", "f", 4000), p("m", null, 2000)];
  it.each([
    ["after the last other child", "m", "f", 5000],
    ["the moved page itself does not count", "y", "f", 2000],
    ["a target without children", "x", "m", 1000],
  ])("%s", (_name, moved, target, expected) => {
    expect(positionUnder(pages, moved, target)).toBe(expected);
  });
});

describe("planReorder", () => {
  const pages = [p("a", null, 1000), p("b", null, 1001), p("c", null, 5000), p("k", "a", 1000)];
  it.each([
    ["between 1000 and 1001 renumbers the list", "c", "b", "before", { writes: [["a", 1000], ["c", 2000], ["b", 3000]] }],
    ["after the last sibling", "a", "c", "after", { writes: [["a", 6000]] }],
    ["between 1001 and 5000", "a", "b", "after", { writes: [["a", 3000]] }],
    ["from another parent moves first", "k", "c", "before", { parent: null, writes: [["k", 3000]] }],
    ["before a first sibling at 1000", "c", "a", "before", { writes: [["c", 500]] }],
  ] as const)("%s", (_name, moved, target, zone, expected) => {
    const plan = planReorder(pages, moved, target, zone)!;
    expect({ ...("parent" in expected ? { parent: plan.parent } : {}), writes: plan.writes.map((w) => [w.uuid, w.position]) }).toEqual(expected);
    if (!("parent" in expected)) expect("parent" in plan).toBe(false);
  });

  it("renumbers when the first sibling sits at 1", () => {
    const plan = planReorder([p("a", null, 1), p("b", null, 2000)], "b", "a", "before")!;
    expect(plan.writes.map((w) => [w.uuid, w.position])).toEqual([["b", 1000], ["a", 2000]]);
  });

  it("refuses a page dropped on itself", () => {
    expect(planReorder(pages, "a", "a", "after")).toBeNull();
  });
});
