import { describe, expect, it } from "vitest";
import { placeMenu } from "./placement";

const view = { width: 1000, height: 800 };
const menu = { width: 200, height: 300 };

describe("placeMenu", () => {
  it.each([
    ["room on all sides: at the pointer", 100, 100, { left: 100, top: 100 }],
    ["near the right edge: pulled left", 950, 100, { left: 792, top: 100 }],
    ["near the bottom: pulled up", 100, 700, { left: 100, top: 492 }],
    ["in the bottom right corner", 999, 799, { left: 792, top: 492 }],
    ["at the top left corner: kept 8 px in", 0, 0, { left: 8, top: 8 }],
    ["exactly fitting at the right margin", 792, 492, { left: 792, top: 492 }],
  ])("%s", (_, x, y, expected) => {
    expect(placeMenu(x, y, menu, view)).toEqual(expected);
  });

  it("a menu taller than the window starts at the top margin", () => {
    expect(placeMenu(50, 400, { width: 100, height: 900 }, view)).toEqual({ left: 50, top: 8 });
  });
});
