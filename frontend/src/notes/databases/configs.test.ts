import { describe, expect, it } from "vitest";
import {
  dialogConfig,
  NEW_DASHBOARD_CONFIG,
  newTableViewConfig,
  optionId,
  readFieldConfig,
  readRowData,
  readTableViewConfig,
  withCell,
  writeFieldConfig,
} from "./configs";

describe("optionId", () => {
  it.each<[string, string, string[], string]>([
    ["lower case, spaces to one dash", "In progress", [], "in-progress"],
    ["taken: -2", "In progress", ["in-progress"], "in-progress-2"],
    ["the first free suffix wins", "In progress", ["in-progress", "in-progress-2", "in-progress-4"], "in-progress-3"],
    ["punctuation only", "!!!", [], "-"],
    ["runs of several characters make one dash", "A  &  B", [], "a-b"],
    ["letters outside a-z count as others", "Café ñ", [], "caf-"],
  ])("%s", (_, label, taken, expected) => {
    expect(optionId(label, taken)).toBe(expected);
  });
});

describe("the column dialog's configuration", () => {
  const options = [{ id: "a", label: "A" }];
  it.each<[string, string, string, string, string]>([
    ["nothing set", "text", "", "", "{}"],
    ["options only for select", "select", "", "", '{"options":[{"id":"a","label":"A"}]}'],
    ["options dropped for another type", "number", "", "", "{}"],
    ["decimals kept whatever the type", "text", "2", "", '{"decimals":2}'],
    ["decimals blank", "number", "  ", "", "{}"],
    ["decimals not a number", "number", "two", "", "{}"],
    ["decimals above 20 bounded", "number", "25", "", '{"decimals":20}'],
    ["negative decimals bounded", "number", "-1", "", '{"decimals":0}'],
    ["fractional decimals rounded", "number", "1.6", "", '{"decimals":2}'],
    ["currency trimmed and upper-cased", "currency", "2", " eur ", '{"decimals":2,"currency":"EUR"}'],
    ["currency blank", "currency", "", "  ", "{}"],
    ["currency only for currency fields", "number", "", "EUR", "{}"],
  ])("%s", (_, type, decimals, currency, expected) => {
    expect(writeFieldConfig(dialogConfig(type, options, decimals, currency))).toBe(expected);
  });
});

describe("readFieldConfig", () => {
  it.each<[string, string, ReturnType<typeof readFieldConfig>]>([
    ["not JSON", "{oops", { options: [] }],
    ["JSON but not an object", "[1,2]", { options: [] }],
    ["a string", '"x"', { options: [] }],
    [
      "options checked entry by entry",
      JSON.stringify({ options: [{ id: "a", label: "A", color: "#fff" }, { id: "b" }, { id: 3, label: "x" }, "c", null, { id: "d", label: 4, color: 1 }] }),
      { options: [{ id: "a", label: "A", color: "#fff" }, { id: "b", label: "b" }, { id: "d", label: "d" }] },
    ],
    ["options not a list", '{"options":{"id":"a"}}', { options: [] }],
    ["decimals a number", '{"decimals":3}', { options: [], decimals: 3 }],
    ["decimals a text", '{"decimals":"3"}', { options: [] }],
    ["decimals the formatter refuses", '{"decimals":-1}', { options: [] }],
    ["currency a string", '{"currency":"EUR"}', { options: [], currency: "EUR" }],
    ["currency not a string", '{"currency":5}', { options: [] }],
  ])("%s", (_, text, expected) => {
    expect(readFieldConfig(text)).toEqual(expected);
  });
});

describe("row data", () => {
  it.each<[string, string, object]>([
    ["an object", '{"f":1}', { f: 1 }],
    ["not JSON", "nope", {}],
    ["an array", "[]", {}],
    ["null", "null", {}],
  ])("reads %s", (_, text, expected) => {
    expect(readRowData(text)).toEqual(expected);
  });

  it("sets a cell, removes it for null, and keeps false", () => {
    const data = { a: "x", b: 2 };
    expect(withCell(data, "c", false)).toEqual({ a: "x", b: 2, c: false });
    expect(withCell(data, "a", null)).toEqual({ b: 2 });
    expect(data).toEqual({ a: "x", b: 2 });
  });
});

describe("view configurations", () => {
  it("writes a new table view and a new dashboard exactly", () => {
    expect(newTableViewConfig("t1")).toBe('{"table_uuid":"t1","columns":null,"sort":[]}');
    expect(newTableViewConfig(null)).toBe('{"table_uuid":null,"columns":null,"sort":[]}');
    expect(NEW_DASHBOARD_CONFIG).toBe('{"widgets":[]}');
  });

  it.each<[string, string, ReturnType<typeof readTableViewConfig>]>([
    ["not JSON", "{", { table_uuid: null, columns: null, sort: [] }],
    [
      "every key of the right type",
      '{"table_uuid":"t","columns":["a","b"],"sort":[{"field":"a","dir":"desc"}]}',
      { table_uuid: "t", columns: ["a", "b"], sort: [{ field: "a", dir: "desc" }] },
    ],
    ["table not a string", '{"table_uuid":5}', { table_uuid: null, columns: null, sort: [] }],
    ["columns keep their strings", '{"columns":["a",1,null,"b"]}', { table_uuid: null, columns: ["a", "b"], sort: [] }],
    ["columns not a list", '{"columns":"a"}', { table_uuid: null, columns: null, sort: [] }],
    [
      "sort entries need a string field; any dir but desc is asc",
      '{"sort":[{"field":"a","dir":"DESC"},{"field":2},"x",{"field":"b"},{"field":"c","dir":"desc"}]}',
      { table_uuid: null, columns: null, sort: [{ field: "a", dir: "asc" }, { field: "b", dir: "asc" }, { field: "c", dir: "desc" }] },
    ],
  ])("reads %s", (_, text, expected) => {
    expect(readTableViewConfig(text)).toEqual(expected);
  });
});
