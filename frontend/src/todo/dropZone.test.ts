import { describe, expect, it } from "vitest";
import { halfZone, listDropZone } from "./dropZone";

describe("listDropZone", () => {
  const h = 30;
  it.each<[string, boolean, boolean, number, string | null]>([
    ["group, top level, upper half", true, true, 14, "before"],
    ["group, top level, lower half", true, true, 15, "after"],
    ["group, top level, middle is not into", true, true, 15, "after"],
    ["group over a nested row is refused", true, false, 15, null],
    ["list, just above a third", false, true, h / 3 - 1, "before"],
    ["list, at a third", false, true, h / 3, "into"],
    ["list, just below a third", false, true, h / 3 + 1, "into"],
    ["list, just above two thirds", false, false, (2 * h) / 3 - 1, "into"],
    ["list, at two thirds", false, false, (2 * h) / 3, "into"],
    ["list, just below two thirds", false, false, (2 * h) / 3 + 1, "after"],
    ["list over a nested row may go into it", false, false, 15, "into"],
  ])("%s", (_name, group, top, y, zone) => expect(listDropZone(group, top, y, h)).toBe(zone));

  it.each([
    [0, "before"],
    [19.9, "before"],
    [20, "after"],
    [40, "after"],
  ])("section halves: y %d of 40 is %s", (y, zone) => expect(halfZone(y, 40)).toBe(zone));
});
