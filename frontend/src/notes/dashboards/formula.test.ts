import { describe, expect, it } from "vitest";
import type { CellPair } from "../databases/values";
import { aggregateColumn, evaluateFormula, formulaRefs, parseFormula, tokenize, type FormulaTable } from "./formula";

const pair = (cells: Record<string, unknown>, uuid = "r"): CellPair => ({
  row: { uuid, tableUuid: "t", data: JSON.stringify(cells), position: 0, updatedAt: "" },
  cells,
});
const table = (name: string, fields: [string, string, string][], rows: Record<string, unknown>[]): FormulaTable => ({
  uuid: name,
  name,
  fields: fields.map(([uuid, fieldName, fieldType]) => ({ uuid, name: fieldName, fieldType })),
  rows: rows.map((cells, i) => pair(cells, `r${i}`)),
});

const TABLES: FormulaTable[] = [
  table("Savings", [["amt", "amount", "currency"]], [{ amt: 100 }, { amt: "250" }, { amt: "n/a" }]),
  table("Buckets", [["a", "Amount", "number"]], [{ a: 30 }, { a: 20 }]),
  table("Net-Worth", [["v", "value", "number"]], [{ v: 1 }]),
  table(" Empty ", [["x", "x", "number"]], [{ x: "none" }, {}]),
  table("Twin", [["d", "dup", "number"], ["d2", "DUP", "number"]], [{ d: 1 }]),
  table("twin ", [], []),
  table("Ledger", [["when", "when", "date"], ["val", "val", "number"]], [
    { when: "2027-01-02", val: 7 },
    { val: 99 },
    { when: "2027-01-01", val: 10 },
  ]),
];

const run = (text: string, tables = TABLES) => {
  const parsed = parseFormula(text);
  if (!parsed.ok) return parsed;
  return evaluateFormula(parsed.ast, tables);
};

describe("tokenize", () => {
  it("keeps offsets, skips any white space and reads numbers without sign or exponent", () => {
    expect(tokenize("\u00a012.5e3 \"A b\".x_1")).toEqual([
      { kind: "num", pos: 1, value: 12.5, text: "12.5" },
      { kind: "ident", pos: 5, text: "e3" },
      { kind: "name", pos: 8, text: "A b" },
      { kind: "sym", pos: 13, text: "." },
      { kind: "ident", pos: 14, text: "x_1" },
      { kind: "eof", pos: 17 },
    ]);
  });
  it("leaves a point without a digit after it a symbol, and .5 no number", () => {
    expect(tokenize("1. .5").map((t) => t.kind + ("text" in t ? t.text : ""))).toEqual(["num1", "sym.", "sym.", "num5", "eof"]);
  });
});

describe("evaluateFormula", () => {
  it.each<[string, number]>([
    ["2 + 3 * 4", 14],
    ["(2 + 3) * 4", 20],
    ["-2 * 3", -6],
    ["2 - -3", 5],
    ["10 / 4", 2.5],
    ["8 - 2 - 1", 5],
    ["8 / 2 / 2", 2],
    ["COUNT(Savings)", 3],
    ["Sum( savings . AMOUNT )", 350],
    ['sum(" Savings ".amount) - sum(Buckets.amount)', 300],
    ["sum(Net-Worth.value)", 1],
    ["sum(Empty.x)", 0],
    ["latest(Buckets.Amount)", 20],
    ["delta(Buckets.Amount)", -10],
    ["delta(Net-Worth.value)", 0],
    // the undated row counts as the latest
    ["latest(Ledger.val)", 99],
    ["delta(Ledger.val)", 92],
  ])("%s", (text, expected) => {
    expect(run(text)).toEqual({ ok: true, value: expected });
  });

  it.each<[string, string, number]>([
    ["1/0", "division by zero", 1],
    ["1 / (2 - 2)", "division by zero", 2],
    [`1 + ${"9".repeat(300)} * ${"9".repeat(300)}`, "result is not a finite number", 305],
    ["1 + COUNT(Expenses)", "unknown table 'Expenses'", 4],
    ["count(TWIN)", "ambiguous table 'TWIN' — rename one", 0],
    ["sum(Savings.amt)", "unknown field 'amt' in Savings", 0],
    ["latest(Empty.x)", "no values in  Empty .x", 0],
    ["2 * delta(Empty.x)", "no values in  Empty .x", 4],
  ])("%s fails with %s at %d", (text, message, pos) => {
    expect(run(text)).toEqual({ ok: false, error: { message, pos } });
  });

  it("names an ambiguous field", () => {
    const tables = [table("T", [["a", "v", "number"], ["b", " V", "number"]], [])];
    expect(run("sum(t.v)", tables)).toEqual({ ok: false, error: { message: "ambiguous field 'v' in T — rename one", pos: 0 } });
  });

  it("stops at the left error before looking at the right", () => {
    expect(run("sum(Nope.a) + 1/0")).toEqual({ ok: false, error: { message: "unknown table 'Nope'", pos: 0 } });
  });
});

describe("parseFormula", () => {
  it.each<[string, string, number]>([
    ["", "empty formula", 0],
    ["  \t ", "empty formula", 0],
    ["1 2", "unexpected trailing input", 2],
    ["sum(a.b", "expected ')'", 7],
    ["sum a.b)", "expected '('", 4],
    ["3 % 2", "unexpected character '%'", 2],
    ["   1 +", EXPECTED_FACTOR(), 6],
    ["  (1", "expected ')'", 4],
    ['sum("a.b)', "unclosed quote", 4],
    ["1 + 😀", "unexpected character '😀'", 4],
    // the function is refused before any "(" is looked for
    ["avg", "unknown function 'avg' — expected sum, count, latest, or delta", 0],
    ["2 * Max(a.b)", "unknown function 'Max' — expected sum, count, latest, or delta", 4],
    ["count(a.b)", "count takes a table, not a field — count(Table)", 0],
    ["1 + LATEST(a)", "latest needs a field — latest(Table.field)", 4],
    ["sum(1.b)", "expected a table or field name (quote names with spaces)", 4],
    ["sum(a.)", "expected a table or field name (quote names with spaces)", 6],
    ['"a"', EXPECTED_FACTOR(), 0],
    // apart, the minus is no part of the name
    ["sum(Net - Worth.v)", "expected ')'", 8],
    ["sum(Net -Worth.v)", "expected ')'", 8],
    ["sum(Net- Worth.v)", "expected ')'", 7],
  ])("%j fails with %s at %d", (text, message, pos) => {
    expect(parseFormula(text)).toEqual({ ok: false, error: { message, pos } });
  });

  it("joins touching hyphenated parts, numbers too", () => {
    const parsed = parseFormula("delta(Q1-2024.Net-Worth-2)");
    expect(parsed).toEqual({ ok: true, ast: { kind: "agg", agg: "delta", table: "Q1-2024", field: "Net-Worth-2", pos: 0 } });
  });
});

function EXPECTED_FACTOR() {
  return "expected a number, parenthesis, or aggregation like sum(Table.field)";
}

describe("formulaRefs", () => {
  it("lists distinct references in order of first appearance, matched trimmed and case-folded", () => {
    const parsed = parseFormula('sum(B.x) - count(a) + latest(" b ".X) * count(A) + delta(a.x) / sum(b.y)');
    expect(parsed.ok && formulaRefs(parsed.ast)).toEqual([
      { table: "B", field: "x" },
      { table: "a", field: null },
      { table: "a", field: "x" },
      { table: "b", field: "y" },
    ]);
  });
});

describe("aggregateColumn", () => {
  const rows = [pair({ d: "2027-01-03", v: 1 }), pair({ v: 5 }), pair({ d: "2027-01-01", v: "2" }), pair({ d: "2027-01-01", v: 3 }), pair({ d: "2027-01-02" })];
  it.each<[string, "sum" | "count" | "latest" | "delta", string | null, number | null]>([
    ["count counts every row", "count", "d", 5],
    ["sum over numbers only", "sum", "d", 11],
    ["latest in date order, undated last", "latest", "d", 5],
    ["delta in date order", "delta", "d", 4],
    ["latest in stored order without a date field", "latest", null, 3],
    ["delta in stored order", "delta", null, 1],
  ])("%s", (_, agg, dateField, expected) => {
    expect(aggregateColumn(rows, "v", agg, dateField)).toBe(expected);
  });
  it("gives null without numbers, and 0 change for a single one", () => {
    expect(aggregateColumn([pair({ v: "x" })], "v", "sum", null)).toBeNull();
    expect(aggregateColumn([pair({ v: 4 })], "v", "delta", null)).toBe(0);
  });
});
