import { describe, expect, it } from "vitest";
import { renamedTo } from "./inlineEdit";

describe("renamedTo", () => {
  it.each<[string, string, string | null]>([
    ["Home", "House", "House"],
    ["Home", "  House  ", "House"],
    ["Home", "Home", null],
    ["Home", " Home ", null],
    ["Home", "   ", null],
    ["Home", "", null],
  ])("%s → %j sends %j", (original, text, expected) => expect(renamedTo(original, text)).toBe(expected));
});
