import { describe, expect, it } from "vitest";
import type { CellPair } from "../databases/values";
import {
  categoryXs,
  chartCategories,
  chartSeries,
  chartTicks,
  compactNumber,
  linePath,
  MAX_TICKS,
  nearestCategory,
  valueDomain,
  valueY,
  xLabels,
  yLabelFormat,
} from "./chart";

const pair = (cells: Record<string, unknown>): CellPair => ({ row: { uuid: "r", tableUuid: "t", data: "{}", position: 0, updatedAt: "" }, cells });

describe("compactNumber", () => {
  it.each<[number, string]>([
    [1500, "1.5k"],
    [9999, "10k"],
    [12.5, "12.5"],
    [100, "100"],
    [0, "0"],
    [-0.001, "0"],
    [0.125, "0.13"],
    [10_000, "10k"],
    [12_345, "12k"],
    [1_000_000, "1M"],
    [2_450_000, "2.5M"],
    [-1500, "-1.5k"],
    [999.999, "1000"],
  ])("%d reads %s", (value, expected) => {
    expect(compactNumber(value)).toBe(expected);
  });
});

describe("chartTicks", () => {
  it.each<[number, number, number[]]>([
    [0, 10, [0, 5, 10]],
    [3, 17, [5, 10, 15]],
    [0.1, 0.9, [0.2, 0.4, 0.6, 0.8]],
    [-1, 1, [-1, -0.5, 0, 0.5, 1]],
    [95, 105, [95, 100, 105]],
    [0.3, 0.7, [0.3, 0.4, 0.5, 0.6, 0.7]],
    [1, 1, []],
  ])("%d..%d", (min, max, expected) => {
    expect(chartTicks(min, max)).toEqual(expected);
  });

  it("ends where adding the step no longer moves the number", () => {
    const ticks = chartTicks(10000000000000000, 10000000000000004);
    expect(ticks.length).toBeGreaterThan(0);
    expect(ticks.length).toBeLessThanOrEqual(MAX_TICKS);
  });

  it("never gives more than the bound", () => {
    expect(chartTicks(-Number.MAX_VALUE, Number.MAX_VALUE)).toEqual([]);
    expect(chartTicks(0, Number.MIN_VALUE).length).toBeLessThanOrEqual(MAX_TICKS);
  });
});

describe("valueDomain", () => {
  it.each<[number[], { min: number; max: number }]>([
    [[3, -2, 8], { min: -2, max: 8 }],
    [[0, 0], { min: -1, max: 1 }],
    [[200], { min: 190, max: 210 }],
    [[-200], { min: -210, max: -190 }],
  ])("%j", (values, expected) => {
    expect(valueDomain(values)).toEqual(expected);
  });
});

describe("positions", () => {
  it("puts one category in the middle and spreads more from 48 to 624", () => {
    expect(categoryXs(1)).toEqual([336]);
    expect(categoryXs(3)).toEqual([48, 336, 624]);
    expect(valueY(0, 0, 10)).toBe(236);
    expect(valueY(10, 0, 10)).toBe(12);
  });
  it.each<[number, [number, string][]]>([
    [1, [[0, "start"]]],
    [2, [[0, "start"], [1, "end"]]],
    [3, [[0, "start"], [2, "end"], [1, "middle"]]],
    [6, [[0, "start"], [5, "end"], [2, "middle"], [3, "middle"]]],
    [9, [[0, "start"], [8, "end"], [4, "middle"], [6, "middle"]]],
  ])("labels for %d categories", (n, expected) => {
    expect(xLabels(n).map((l) => [l.index, l.anchor])).toEqual(expected);
  });
  it("draws paths with one decimal and picks the first of equally near categories", () => {
    expect(linePath([{ x: 48, y: 236 }, { x: 336.04, y: 12.25 }])).toBe("M48.0,236.0L336.0,12.3");
    expect(nearestCategory([48, 336, 624], 192)).toBe(0);
    expect(nearestCategory([48, 336, 624], 193)).toBe(1);
    expect(nearestCategory([336], 600)).toBe(0);
  });
});

describe("series and categories", () => {
  it("takes rows with an x text and a y number, sorted by x; categories in code-unit order", () => {
    const rows = [pair({ x: "b", y: 2, z: "5" }), pair({ x: "B", y: "3" }), pair({ x: "", y: 1 }), pair({ x: "a", y: "n/a", z: 1 }), pair({ y: 4 })];
    const series = chartSeries(rows, [{ uuid: "y", name: "Spent" }], "x", ["y", "z"]);
    expect(series).toEqual([
      { label: "Spent", points: [{ x: "b", y: 2 }, { x: "B", y: 3 }] },
      { label: "", points: [{ x: "a", y: 1 }, { x: "b", y: 5 }] },
    ]);
    expect(chartCategories(series)).toEqual(["B", "a", "b"]);
  });
});

describe("yLabelFormat", () => {
  const currency = (code?: string) => ({ fieldType: "currency", config: code ? JSON.stringify({ currency: code }) : "{}" });
  it.each<[string, ReturnType<typeof currency> | undefined, number, string]>([
    ["euros from 1000", currency("EUR"), 2500, "€2.5k"],
    ["euros below 1000", currency("EUR"), 999, "€999"],
    ["dollars by default", currency(), 12_000, "$12k"],
    ["a refused code", currency("EURO"), 2500, "2.5k"],
    ["a number field", { fieldType: "number", config: "{}" }, 2500, "2.5k"],
    ["no field", undefined, 12.5, "12.5"],
  ])("%s", (_, field, value, expected) => {
    expect(yLabelFormat(field)(value)).toBe(expected);
  });
});
