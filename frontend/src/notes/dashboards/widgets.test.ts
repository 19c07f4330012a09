import { describe, expect, it } from "vitest";
import type { CellPair } from "../databases/values";
import type { FormulaTable } from "./formula";
import type { Widget } from "./config";
import { formulaText, progressBars, recentRows, referencedTables, statDisplay, widgetTables } from "./widgets";

// the unit tests run with the en-US locale, as the web view's tests do

const pair = (cells: Record<string, unknown>, uuid = JSON.stringify(cells)): CellPair => ({
  row: { uuid, tableUuid: "t", data: JSON.stringify(cells), position: 0, updatedAt: "" },
  cells,
});
const field = (uuid: string, fieldType: string, config = "{}") => ({ uuid, name: uuid, fieldType, config });
const FIELDS = [field("when", "date"), field("amount", "number"), field("cost", "currency", '{"currency":"EUR"}'), field("note", "text")];

describe("statDisplay", () => {
  const dated = [pair({ when: "2027-01-02", amount: 7, cost: 1 }), pair({ when: "2027-01-01", amount: 10, cost: 3 })];
  it.each<[string, CellPair[], string | null, "latest" | "sum" | "count" | "delta", { text: string; tone: string | null }]>([
    ["a drop in date order", dated, "amount", "delta", { text: "-3", tone: "down" }],
    ["a rise in a currency", [pair({ when: "2027-02-02", cost: 5 }), pair({ when: "2027-02-01", cost: 3 })], "cost", "delta", { text: "+€2", tone: "up" }],
    ["a rise", [pair({ amount: 1 }), pair({ amount: 2.5 })], "amount", "delta", { text: "+1.5", tone: "up" }],
    ["a single value's change, plain", [pair({ amount: 4 })], "amount", "delta", { text: "0", tone: null }],
    ["a sum without numbers", [pair({ amount: "x" })], "amount", "sum", { text: "—", tone: null }],
    ["no field", dated, null, "count", { text: "—", tone: null }],
    ["a count in the locale's format", Array.from({ length: 1200 }, (_, i) => pair({}, `r${i}`)), "amount", "count", { text: "1,200", tone: null }],
    ["the latest by date", dated, "cost", "latest", { text: "€1", tone: null }],
    ["a field that is gone", [pair({ gone: 1234.5 })], "gone", "sum", { text: "1,234.5", tone: null }],
  ])("%s", (_, pairs, statField, agg, expected) => {
    expect(statDisplay(pairs, FIELDS, { field: statField, agg })).toEqual(expected);
  });
});

describe("formulaText", () => {
  const tables: FormulaTable[] = [
    { uuid: "a", name: "Plain", fields: [field("n", "number")], rows: [] },
    { uuid: "b", name: "Money", fields: [{ ...field("c", "currency", '{"currency":"EUR"}'), name: "Amount" }], rows: [] },
  ];
  it.each<[string, "auto" | "number" | "currency", string | null, { table: string; field: string | null }[], string]>([
    ["currency in the widget's code", "currency", "GBP", [], "£1,234.57"],
    ["currency in dollars by default", "currency", null, [], "$1,234.57"],
    ["a refused code as a number", "currency", "EURO", [], "1,234.567"],
    ["number", "number", null, [{ table: "money", field: "amount" }], "1,234.567"],
    ["auto after the first currency reference", "auto", null, [{ table: "Plain", field: "n" }, { table: "plain", field: null }, { table: " MONEY", field: "amount " }], "€1,234.57"],
    ["auto without a currency reference", "auto", null, [{ table: "Plain", field: "n" }], "1,234.567"],
  ])("%s", (_, format, currency, refs, expected) => {
    expect(formulaText(1234.567, { format, currency }, refs, tables)).toBe(expected);
  });

  it("reads only the tables the references name", () => {
    const page = [{ name: "Savings" }, { name: "Other" }, { name: " buckets " }];
    expect(referencedTables(page, [{ table: "savings ", field: "a" }, { table: "Buckets", field: null }])).toEqual([{ name: "Savings" }, { name: " buckets " }]);
  });
});

describe("recentRows", () => {
  const rows = [pair({ when: "2027-01-01", amount: 1 }), pair({ amount: 2 }), pair({ when: "2027-01-03", amount: 3 }), pair({ when: "2027-01-02", amount: 4 })];
  const amounts = (list: CellPair[]) => list.map((p) => p.cells.amount);
  it("takes the newest by date first, undated last, cut to the limit, with the first three fields", () => {
    const shown = recentRows(rows, FIELDS, { sort: [], limit: 3 });
    expect(amounts(shown.rows)).toEqual([3, 4, 1]);
    expect(shown.columns.map((f) => f.uuid)).toEqual(["when", "amount", "cost"]);
  });
  it("follows the widget's sort, else stored order without a date field", () => {
    expect(amounts(recentRows(rows, FIELDS, { sort: [{ field: "amount", dir: "desc" }], limit: 5 }).rows)).toEqual([4, 3, 2, 1]);
    expect(amounts(recentRows(rows, FIELDS.slice(1), { sort: [], limit: 2 }).rows)).toEqual([1, 2]);
  });
});

describe("progressBars", () => {
  const fields = [field("name", "text"), field("saved", "currency"), field("goal", "number")];
  const rows = [
    pair({ name: "Trip", saved: 150, goal: 100 }),
    pair({ name: "Car", saved: 50, goal: 0 }),
    pair({ name: "" }),
    pair({ goal: 40 }),
    pair({ name: "Debt", saved: -5, goal: 10 }),
  ];
  it("fills to the clamped share, skips rows without value or goal, and colours by row index", () => {
    const bars = progressBars(rows, fields, { labelField: "name", valueField: "saved", goalField: "goal" });
    expect(bars.map((b) => [b.label, b.progress, `${b.valueText} / ${b.goalText}`, b.colour])).toEqual([
      ["Trip", 100, "$150 / 100", "#e8590c"],
      ["Car", 0, "$50 / 0", "#1a73e8"],
      ["Untitled", 0, "$0 / 40", "#f08c00"],
      ["Debt", 0, "-$5 / 10", "#e64980"],
    ]);
  });
  it("shows dashes for fields not chosen, and nothing without value and goal", () => {
    expect(progressBars(rows, fields, { labelField: null, valueField: null, goalField: "goal" }).map((b) => [b.label, b.valueText, b.goalText])[0]).toEqual(["Untitled", "—", "100"]);
    expect(progressBars(rows, fields, { labelField: "name", valueField: "saved", goalField: null })[0].goalText).toBe("—");
    expect(progressBars(rows, fields, { labelField: "name", valueField: null, goalField: null })).toEqual([]);
  });
});

describe("widgetTables", () => {
  const page = [
    { uuid: "t1", name: "Savings" },
    { uuid: "t2", name: "Buckets" },
    { uuid: "t3", name: "Trips" },
  ];
  const stat = (id: string, tableUuid: string | null): Widget => ({ id, type: "stat", title: "", tableUuid, field: null, agg: "sum" });
  const formula = (id: string, text: string): Widget => ({ id, type: "formula", title: "", formula: text, format: "number", currency: null });
  it.each([
    ["each table once, in the order first met", [stat("a", "t2"), stat("b", "t1"), stat("c", "t2")], ["t2:Buckets", "t1:Savings"]],
    ["the tables a formula names, with the widgets' own", [formula("f", "sum(savings.amount) + sum(Trips.cost)"), stat("s", "t1")], ["t1:Savings", "t3:Trips"]],
    ["none for a formula that does not parse, nor a widget without a table", [formula("f", "sum(Savings.amount"), stat("s", null)], []],
    ["a table the page lost, under no name", [stat("s", "gone")], ["gone:"]],
  ])("%s", (_, widgets, expected) => {
    expect(widgetTables(widgets, page).map((t) => `${t.uuid}:${t.name}`)).toEqual(expected);
  });
});
