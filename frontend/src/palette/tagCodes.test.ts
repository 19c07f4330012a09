import { describe, expect, it } from "vitest";
import { normalise, tagCodes } from "./tagCodes";

describe("tagCodes", () => {
  it.each([
    [["all", "alpha", "work"], ["a", "alp", "w"]],
    [["all", "apple", "apricot"], ["a", "app", "apr"]],
    [["all", "work", "workshop"], ["a", "work", "works"]],
    [["all", "big", "big ideas"], ["a", "big", "big i"]],
    // a key that begins "all" itself has no prefix of its own before its end
    [["all", "all"], ["a", "all"]],
    [["all", "b"], ["a", "b"]],
  ])("%j → %j", (keys, codes) => {
    expect(tagCodes(keys)).toEqual(codes);
  });
});

describe("normalise", () => {
  it.each([
    ["  Big   Ideas ", "big ideas"],
    ["T\tN", "t n"],
    ["   ", ""],
  ])("%j → %j", (text, expected) => {
    expect(normalise(text)).toBe(expected);
  });
});
