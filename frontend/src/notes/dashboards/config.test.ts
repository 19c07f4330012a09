import { describe, expect, it } from "vitest";
import { moveWidget, newWidgetId, readDashboard, writeDashboard } from "./config";

describe("readDashboard", () => {
  it("reads every type leniently, with ids from the index where missing", () => {
    const config = JSON.stringify({
      widgets: [
        { type: "chart", chart: "bar", table_uuid: 4, x_field: "x", y_fields: ["y", 3, "z"] },
        { id: 7, type: "stat", title: "Spent", field: "f", agg: "median" },
        { id: "r", type: "rows", sort: [{ field: "d", dir: "desc" }, { field: 1 }, { field: "n", dir: "DESC" }], limit: 3.9 },
        { id: "r0", type: "rows", limit: 0.5 },
        { id: "r2", type: "rows", limit: "7" },
        { id: "f", type: "formula", formula: 12, format: "percent", currency: "EUR" },
        { id: "h", type: "heading", title: "Money", level: "3" },
        { id: "h3", type: "heading", level: 3 },
        { id: "b", type: "bars", label_field: "l", value_field: null, goal_field: ["g"] },
      ],
    });
    expect(readDashboard(config)).toEqual([
      { id: "w0", type: "chart", title: "", tableUuid: null, xField: "x", yFields: ["y", "z"] },
      { id: "w1", type: "stat", title: "Spent", tableUuid: null, field: "f", agg: "latest" },
      { id: "r", type: "rows", title: "", tableUuid: null, sort: [{ field: "d", dir: "desc" }, { field: "n", dir: "asc" }], limit: 3 },
      { id: "r0", type: "rows", title: "", tableUuid: null, sort: [], limit: 5 },
      { id: "r2", type: "rows", title: "", tableUuid: null, sort: [], limit: 5 },
      { id: "f", type: "formula", title: "", formula: "", format: "auto", currency: "EUR" },
      { id: "h", type: "heading", title: "Money", level: 2 },
      { id: "h3", type: "heading", title: "", level: 3 },
      { id: "b", type: "bars", title: "", tableUuid: null, labelField: "l", valueField: null, goalField: null },
    ]);
  });

  it.each<[string, string]>([
    ["text that is not JSON", "{widgets:"],
    ["an array", "[]"],
    ["widgets that are no list", '{"widgets":{"a":1}}'],
  ])("reads %s as no widgets", (_, config) => {
    expect(readDashboard(config)).toEqual([]);
  });

  it("drops entries without a string type, counting them for the made-up ids", () => {
    const widgets = readDashboard('{"widgets":[{"type":3},"x",null,{"type":"heading"}]}');
    expect(widgets.map((w) => w.id)).toEqual(["w3"]);
  });
});

describe("writeDashboard", () => {
  it("writes each type compactly in its key order", () => {
    const config = JSON.stringify({
      widgets: [
        { y_fields: ["y"], x_field: "x", table_uuid: "t", title: "T", type: "chart", id: "c" },
        { agg: "delta", field: "f", type: "stat", id: "s" },
        { limit: 2, type: "rows", id: "r", table_uuid: "t", sort: [{ dir: "desc", field: "d" }] },
        { currency: "EUR", format: "currency", formula: "1+1", type: "formula", id: "f" },
        { level: 3, title: "H", type: "heading", id: "h" },
        { goal_field: "g", type: "bars", id: "b" },
      ],
    });
    expect(writeDashboard(readDashboard(config))).toBe(
      '{"widgets":[' +
        '{"id":"c","type":"chart","chart":"line","title":"T","table_uuid":"t","x_field":"x","y_fields":["y"]},' +
        '{"id":"s","type":"stat","title":"","table_uuid":null,"field":"f","agg":"delta"},' +
        '{"id":"r","type":"rows","title":"","table_uuid":"t","sort":[{"field":"d","dir":"desc"}],"limit":2},' +
        '{"id":"f","type":"formula","title":"","formula":"1+1","format":"currency","currency":"EUR"},' +
        '{"id":"h","type":"heading","title":"H","level":3},' +
        '{"id":"b","type":"bars","title":"","table_uuid":null,"label_field":null,"value_field":null,"goal_field":"g"}' +
        "]}",
    );
  });

  it("writes the made-up ids and keeps an unknown type verbatim, after a move", () => {
    const unknown = { type: "map", zoom: 3, layers: [{ a: null }], title: 5 };
    const widgets = readDashboard(JSON.stringify({ widgets: [{ type: "heading", title: "A" }, unknown, { type: 1 }] }));
    const moved = moveWidget(widgets, 0, 1);
    expect(JSON.parse(writeDashboard(moved))).toEqual({ widgets: [unknown, { id: "w0", type: "heading", title: "A", level: 2 }] });
  });
});

describe("moveWidget", () => {
  it.each<[number, -1 | 1, string[]]>([
    [1, -1, ["b", "a", "c"]],
    [1, 1, ["a", "c", "b"]],
    [0, -1, ["a", "b", "c"]],
    [2, 1, ["a", "b", "c"]],
  ])("moves %d by %d", (index, by, expected) => {
    expect(moveWidget(["a", "b", "c"], index, by)).toEqual(expected);
  });
});

it("makes new ids from the time in base 36", () => {
  expect(newWidgetId(36 ** 3)).toBe("w1000");
  expect(newWidgetId(35)).toBe("wz");
});
