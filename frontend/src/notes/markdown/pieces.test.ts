import { describe, expect, it } from "vitest";
import { flattenLine } from "./pieces";

describe("flattenLine", () => {
  // bounds of 6 levels, and of 3 from the first quote on
  it.each([
    ["a line within the bounds stays", "    - within", "    - within"],
    ["a deep item becomes an item at the bound", `${"  ".repeat(9)}- deep`, `${"  ".repeat(5)}- deep`],
    ["a deep quote keeps its text under the quotes' bound", `${">".repeat(9)} text`, ">>text"],
    ["a quote in a list keeps the list's levels and the quotes' bound", `  - ${"> ".repeat(5)}in a quote`, "  - > >  in a quote"],
    ["a list in a quote is cut at the quotes' bound", `> ${"  ".repeat(4)}- inner`, ">   - inner"],
    ["markers past the bound leave the last one", `${"- ".repeat(9)}x`, "- - -  - x"],
  ])("%s", (_name, line, flattened) => {
    expect(flattenLine(line, 6, 3)).toBe(flattened);
  });
});
