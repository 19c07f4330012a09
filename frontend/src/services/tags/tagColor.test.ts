import { describe, expect, it } from "vitest";
import { NO_TAG_COLOR, TAG_PALETTE, newTagColor, tagColor } from "./tagColor";

describe("newTagColor", () => {
  it.each([
    ["no tags: the first colour", [], "#e8590c"],
    ["orange taken: blue", ["#e8590c"], "#1a73e8"],
    ["two orange and a blue: green", ["#e8590c", "#1a73e8", "#e8590c"], "#40c057"],
    ["a colour in capitals counts for nothing", ["#E8590C"], "#e8590c"],
    ["colours outside the palette and none count for nothing", ["red", null, undefined, ""], "#e8590c"],
    ["every colour once: the first again", [...TAG_PALETTE], "#e8590c"],
    ["every colour once and orange twice: blue", [...TAG_PALETTE, "#e8590c"], "#1a73e8"],
    ["only lime is missing", TAG_PALETTE.slice(0, 9), "#74b816"],
  ])("%s", (_, existing, color) => {
    expect(newTagColor(existing)).toBe(color);
  });
});

describe("tagColor", () => {
  it.each([
    ["#12b886", "#12b886"],
    [null, NO_TAG_COLOR],
    ["", NO_TAG_COLOR],
  ])("%j → %s", (color, drawn) => {
    expect(tagColor(color)).toBe(drawn);
  });
});
