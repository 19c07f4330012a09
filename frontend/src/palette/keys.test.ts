import { describe, expect, it } from "vitest";
import { isPaletteKey, isSearchKey, stepSelection, type KeyLike } from "./keys";

const key = (k: string, more: Partial<KeyLike> = {}): KeyLike => ({
  key: k,
  code: k === " " ? "Space" : `Key${k.toUpperCase()}`,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  repeat: false,
  isComposing: false,
  ...more,
});

describe("window keys", () => {
  it.each<[string, KeyLike, boolean, boolean]>([
    ["Ctrl+Space", key(" ", { ctrlKey: true }), true, false],
    ["Cmd+Space", key(" ", { metaKey: true }), false, false],
    ["Ctrl+Shift+Space", key(" ", { ctrlKey: true, shiftKey: true }), false, false],
    ["Ctrl+Alt+Space", key(" ", { ctrlKey: true, altKey: true }), false, false],
    ["Ctrl+Space repeated", key(" ", { ctrlKey: true, repeat: true }), false, false],
    ["Ctrl+F", key("f", { ctrlKey: true }), false, true],
    ["Cmd+F", key("f", { metaKey: true }), false, true],
    ["Ctrl+F with Caps Lock", key("F", { ctrlKey: true }), false, true],
    ["Ctrl+Shift+F", key("F", { ctrlKey: true, shiftKey: true }), false, false],
    ["Ctrl+F during composition", key("f", { ctrlKey: true, isComposing: true }), false, false],
    ["plain f", key("f"), false, false],
  ])("%s", (_, e, palette, search) => {
    expect([isPaletteKey(e), isSearchKey(e)]).toEqual([palette, search]);
  });
});

describe("stepSelection", () => {
  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [0, 0, 1, 0],
  ] as const)("%i of %i by %i → %i", (index, count, delta, expected) => {
    expect(stepSelection(index, count, delta)).toBe(expected);
  });
});
