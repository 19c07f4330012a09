import { describe, expect, it } from "vitest";
import { typedNumber, typedText } from "./cells";

describe("typedNumber", () => {
  it.each<[string, string, unknown, number | null | undefined]>([
    ["dollars and commas go", "$1,212.50", undefined, 1212.5],
    ["spaces go", " 12 000 ", 5, 12000],
    ["letters write nothing", "abc", 5, undefined],
    ["a dollar sign alone writes nothing", "$", 5, undefined],
    ["a comma alone writes nothing", ",", undefined, undefined],
    ["dollar signs and commas write nothing", " $,$ ", 5, undefined],
    ["the stored number writes nothing", "12.5", 12.5, undefined],
    ["the stored number as text writes nothing", "12.5", "12.5", undefined],
    ["blank clears", "  ", 4, null],
    ["blank on an empty cell writes nothing", "", undefined, undefined],
    ["Infinity writes nothing", "Infinity", undefined, undefined],
    ["a new value", "-3", 4, -3],
  ])("%s", (_, text, stored, expected) => {
    expect(typedNumber(text, stored)).toBe(expected);
  });
});

describe("typedText", () => {
  it.each<[string, string, string, string | null | undefined]>([
    ["unchanged writes nothing", "a", "a", undefined],
    ["emptied clears", "", "a", null],
    ["changed", "b", "a", "b"],
  ])("%s", (_, text, stored, expected) => {
    expect(typedText(text, stored)).toBe(expected);
  });
});
