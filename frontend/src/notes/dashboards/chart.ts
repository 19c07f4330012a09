// The line chart's geometry, drawn in a 640 × 260 view box: the series from
// the rows, the value domain and its ticks, positions, labels and paths.
// Plain numbers in, plain numbers and texts out, so the drawing is a thin
// layer over what is tested here.

import type { NoteDbFieldDto } from "../../client/types";
import { readFieldConfig } from "../databases/configs";
import { toNumber, toText, type CellPair } from "../databases/values";

export const VIEW_WIDTH = 640;
export const VIEW_HEIGHT = 260;
export const MARGIN = { top: 12, right: 16, bottom: 24, left: 48 } as const;
export const PLOT_LEFT = MARGIN.left;
export const PLOT_RIGHT = VIEW_WIDTH - MARGIN.right;
export const PLOT_TOP = MARGIN.top;
export const PLOT_BOTTOM = VIEW_HEIGHT - MARGIN.bottom;
/** Where a tick label ends and where the x labels stand. */
export const Y_LABEL_X = PLOT_LEFT - 6;
export const X_LABEL_Y = VIEW_HEIGHT - 10;
/** No loop of ticks runs longer than this, whatever the numbers. */
export const MAX_TICKS = 100;

export interface Point {
  x: string;
  y: number;
}
export interface Series {
  label: string;
  points: Point[];
}

const collator = new Intl.Collator();

/** One series per y field: the rows with an x text and a y number, ordered by x (stable). */
export function chartSeries(
  rows: readonly CellPair[],
  fields: readonly Pick<NoteDbFieldDto, "uuid" | "name">[],
  xField: string,
  yFields: readonly string[],
): Series[] {
  return yFields.map((y) => {
    const points: Point[] = [];
    for (const { cells } of rows) {
      const x = toText(cells[xField]);
      const value = toNumber(cells[y]);
      if (x !== "" && value !== null) points.push({ x, y: value });
    }
    // Array.prototype.sort is stable
    points.sort((a, b) => collator.compare(a.x, b.x));
    return { label: fields.find((f) => f.uuid === y)?.name ?? "", points };
  });
}

/** The distinct x texts of all series in plain code-unit order. */
export function chartCategories(series: readonly Series[]): string[] {
  const all = new Set(series.flatMap((s) => s.points.map((p) => p.x)));
  return [...all].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** The smallest and largest value, widened when they are equal. */
export function valueDomain(values: readonly number[]): { min: number; max: number } {
  // a loop, not Math.min(...values): a long column would overflow the call's arguments
  let min = Infinity;
  let max = -Infinity;
  for (const v of values) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  if (min === max) {
    const pad = min === 0 ? 1 : Math.abs(min) * 0.05;
    min -= pad;
    max += pad;
  }
  return { min, max };
}

/**
 * The tick values: a 1-2-5 step near a quarter of the range, from its first
 * multiple at or above min up to max. Each tick is counted from the start
 * rather than added to the last one, so a step too small to move a large
 * number still ends, and there are never more than MAX_TICKS.
 */
export function chartTicks(min: number, max: number): number[] {
  const raw = (max - min) / 4;
  if (!(raw > 0) || !Number.isFinite(raw)) return [];
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) ?? 10 * power;
  if (!(step > 0) || !Number.isFinite(step)) return [];
  const start = Math.ceil(min / step) * step;
  const end = max + step * 1e-6;
  const ticks: number[] = [];
  for (let i = 0; i < MAX_TICKS; i++) {
    const tick = start + i * step;
    if (!(tick <= end)) break;
    ticks.push(Math.abs(tick) < step * 1e-9 ? 0 : Number(tick.toPrecision(12)));
  }
  return ticks;
}

/** The x of each category: the middle for one, else evenly from the plot's left to its right. */
export function categoryXs(count: number): number[] {
  if (count === 1) return [(PLOT_LEFT + PLOT_RIGHT) / 2];
  return Array.from({ length: count }, (_, i) => PLOT_LEFT + ((PLOT_RIGHT - PLOT_LEFT) * i) / (count - 1));
}

/** The y of a value: min at the plot's bottom, max at its top. */
export const valueY = (value: number, min: number, max: number): number => PLOT_BOTTOM - ((value - min) / (max - min)) * (PLOT_BOTTOM - PLOT_TOP);

export interface XLabel {
  index: number;
  anchor: "start" | "middle" | "end";
}

/** Which categories get a label: first, last, the middle one past two, and the three-quarter one past five. */
export function xLabels(count: number): XLabel[] {
  if (count === 0) return [];
  const labels: XLabel[] = [{ index: 0, anchor: "start" }];
  if (count > 1) labels.push({ index: count - 1, anchor: "end" });
  if (count > 2) labels.push({ index: Math.floor((count - 1) / 2), anchor: "middle" });
  if (count > 5) labels.push({ index: Math.floor(((count - 1) * 3) / 4), anchor: "middle" });
  return labels;
}

/** An SVG path through the points, one decimal per coordinate. */
export const linePath = (points: readonly { x: number; y: number }[]): string =>
  points.map((p, i) => `${i === 0 ? "M" : "L"}${p.x.toFixed(1)},${p.y.toFixed(1)}`).join("");

/** The index of the category nearest to a view-box x; the first of equally near ones. */
export function nearestCategory(xs: readonly number[], x: number): number {
  let best = 0;
  for (let i = 1; i < xs.length; i++) if (Math.abs(xs[i] - x) < Math.abs(xs[best] - x)) best = i;
  return best;
}

/** A short label: 1.5M, 12k, 1.5k, 12.5; trailing zeros and a bare point dropped. */
export function compactNumber(value: number): string {
  const size = Math.abs(value);
  const text =
    size >= 1_000_000 ? `${trim((value / 1_000_000).toFixed(1))}M` : size >= 10_000 ? `${(value / 1000).toFixed(0)}k` : size >= 1000 ? `${trim((value / 1000).toFixed(1))}k` : trim(value.toFixed(2));
  return text === "-0" ? "0" : text;
}
const trim = (text: string) => (text.includes(".") ? text.replace(/0+$/, "").replace(/\.$/, "") : text);

function wholeCurrency(code: string): Intl.NumberFormat | null {
  try {
    return new Intl.NumberFormat(undefined, { style: "currency", currency: code, minimumFractionDigits: 0, maximumFractionDigits: 0 });
  } catch {
    return null;
  }
}

/**
 * How the y labels read: for a currency first y field, the symbol and the
 * compact number from 1000 up and the whole currency amount below; else the
 * compact number. A currency code the formatter refuses gives plain numbers.
 */
export function yLabelFormat(firstY: Pick<NoteDbFieldDto, "fieldType" | "config"> | undefined): (value: number) => string {
  if (firstY?.fieldType !== "currency") return compactNumber;
  const format = wholeCurrency(readFieldConfig(firstY.config).currency ?? "USD");
  if (!format) return compactNumber;
  const symbol = format.format(0).replace(/[\d.,\s]/g, "");
  return (value) => (Math.abs(value) >= 1000 ? `${symbol}${compactNumber(value)}` : format.format(value));
}
