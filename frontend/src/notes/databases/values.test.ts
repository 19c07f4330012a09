import { describe, expect, it } from "vitest";
import { firstDateField, formatCell, sortRows, toNumber, toText } from "./values";

// the unit tests run with the en-US locale, as the web view's tests do

describe("toNumber", () => {
  it.each<[string, unknown, number | null]>([
    ["a finite number", 3.5, 3.5],
    ["a non-finite number", Number.POSITIVE_INFINITY, null],
    ["white space around", " 12 ", 12],
    ["a hex integer", "0x1A", 26],
    ["an octal integer", "0o17", 15],
    ["a binary integer", "0b101", 5],
    ["sign, fraction and exponent", "-1.5e3", -1500],
    ["a leading dot", ".5", 0.5],
    ["the empty text", "", null],
    ["blank", "   ", null],
    ["trailing letters", "12abc", null],
    ["Infinity spelled out", "Infinity", null],
    ["a signed hex", "-0x1A", null],
    ["a number too large", "1e400", null],
    ["true", true, null],
    ["null", null, null],
  ])("%s", (_, value, expected) => {
    expect(toNumber(value)).toBe(expected);
  });
});

describe("toText", () => {
  it.each<[string, unknown, string]>([
    ["1e21 in exponent form", 1e21, "1e+21"],
    ["just below 1e21 in full", 1e20, "100000000000000000000"],
    ["1e-7 in exponent form", 1e-7, "1e-7"],
    ["1e-6 in full", 0.000001, "0.000001"],
    ["the shortest round trip", 0.1 + 0.2, "0.30000000000000004"],
    ["true", true, "true"],
    ["false", false, "false"],
    ["a string unchanged", " a ", " a "],
    ["an object", { a: 1 }, ""],
    ["null", null, ""],
    ["missing", undefined, ""],
  ])("%s", (_, value, expected) => {
    expect(toText(value)).toBe(expected);
  });
});

describe("formatCell", () => {
  const field = (fieldType: string, config: object | string = {}) => ({
    fieldType,
    config: typeof config === "string" ? config : JSON.stringify(config),
  });
  it.each<[string, ReturnType<typeof field>, unknown, string]>([
    ["number, default digits", field("number"), 1234.567, "1,234.57"],
    ["number, 2 decimals", field("number", { decimals: 2 }), 3, "3.00"],
    ["number, 0 decimals", field("number", { decimals: 0 }), 2.6, "3"],
    ["number from text", field("number"), " 7 ", "7"],
    ["number, no value", field("number"), "abc", ""],
    ["number, -0.001 never -0", field("number"), -0.001, "0"],
    ["number, -0.001 at 3 decimals", field("number", { decimals: 3 }), -0.001, "-0.001"],
    ["number, -0.0004 at 3 decimals", field("number", { decimals: 3 }), -0.0004, "0.000"],
    ["number, decimals out of range read as unset", field("number", { decimals: 50 }), 1.234, "1.23"],
    ["currency defaults to USD", field("currency"), 12.5, "$12.5"],
    ["currency, 2 decimals", field("currency", { decimals: 2 }), 12.5, "$12.50"],
    ["currency EUR", field("currency", { currency: "EUR", decimals: 2 }), 1234.5, "€1,234.50"],
    ["currency EURO falls back to the number", field("currency", { currency: "EURO", decimals: 2 }), 1234.5, "1,234.50"],
    ["currency -0.001", field("currency", { decimals: 2 }), -0.001, "$0.00"],
    ["unreadable config", field("currency", "{nope"), 1, "$1"],
    ["checkbox true", field("checkbox"), true, "✓"],
    ["checkbox false", field("checkbox"), false, ""],
    ["checkbox text true", field("checkbox"), "true", ""],
    ["select label", field("select", { options: [{ id: "in-progress", label: "In progress" }] }), "in-progress", "In progress"],
    ["select unmatched", field("select", { options: [{ id: "a", label: "A" }] }), "gone", "gone"],
    ["text", field("text"), 5, "5"],
    ["date", field("date"), "2026-12-17", "2026-12-17"],
    ["unknown type", field("formula"), true, "true"],
  ])("%s", (_, f, value, expected) => {
    expect(formatCell(f, value)).toBe(expected);
  });
});

describe("sortRows", () => {
  const rows = (...values: unknown[]) => values.map((v, i) => ({ id: i, cells: v === undefined ? {} : { f: v } }));
  const order = (list: { id: number }[]) => list.map((p) => p.id);

  it.each<[string, unknown[], "asc" | "desc", number[]]>([
    // ids:              0    1      2     3    4       5
    ["numbers, then texts, then empties", [10, "pear", undefined, "2", "apple", 3], "asc", [3, 5, 0, 4, 1, 2]],
    ["desc reverses numbers and texts, not their groups", [10, "pear", undefined, "2", "apple", 3], "desc", [0, 5, 3, 1, 4, 2]],
    ["empty text counts as empty", ["", "b", "a"], "desc", [1, 2, 0]],
    ["false and true compare as texts", [true, false, true], "asc", [1, 0, 2]],
    ["false and true descending", [false, true], "desc", [1, 0]],
    ["texts by locale, not code points", ["b", "B", "a"], "asc", [2, 0, 1]],
  ])("%s", (_, values, dir, expected) => {
    expect(order(sortRows(rows(...values), [{ field: "f", dir }]))).toEqual(expected);
  });

  it("tries the next key when the first does not decide, and keeps the incoming order last", () => {
    const pairs = [
      { id: 0, cells: { a: 1, b: "z" } },
      { id: 1, cells: { a: 1, b: "y" } },
      { id: 2, cells: { a: 0 } },
      { id: 3, cells: { b: "y" } },
      { id: 4, cells: { a: 1, b: "y" } },
      { id: 5, cells: {} },
      { id: 6, cells: {} },
    ];
    expect(order(sortRows(pairs, [{ field: "a", dir: "desc" }, { field: "b", dir: "asc" }]))).toEqual([1, 4, 0, 2, 3, 5, 6]);
  });

  it("gives the list back unchanged without keys, as a copy", () => {
    const pairs = rows(3, 1, 2);
    const sorted = sortRows(pairs, []);
    expect(order(sorted)).toEqual([0, 1, 2]);
    expect(sorted).not.toBe(pairs);
  });
});

describe("firstDateField", () => {
  it("finds the first date field in list order, or none", () => {
    const fields = [
      { uuid: "a", fieldType: "text" },
      { uuid: "b", fieldType: "date" },
      { uuid: "c", fieldType: "date" },
    ];
    expect(firstDateField(fields)?.uuid).toBe("b");
    expect(firstDateField(fields.slice(0, 1))).toBeUndefined();
  });
});
