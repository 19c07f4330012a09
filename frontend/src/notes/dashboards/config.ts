// A dashboard's stored configuration, {"widgets":[…]}: read leniently (each
// key checked for its type, ids made up where missing) and written compactly
// with every widget's keys in one fixed order. A widget of a type this
// version does not know is kept exactly as read and written back unchanged.

import { readObject, readTableViewConfig, type SortKey } from "../databases/configs";
import type { Aggregation } from "./formula";
import { AGGREGATIONS } from "./formula";

export type FormulaFormat = "auto" | "number" | "currency";

interface Base {
  id: string;
  title: string;
}
export interface ChartWidget extends Base {
  type: "chart";
  tableUuid: string | null;
  xField: string | null;
  yFields: string[];
}
export interface StatWidget extends Base {
  type: "stat";
  tableUuid: string | null;
  field: string | null;
  agg: Aggregation;
}
export interface RowsWidget extends Base {
  type: "rows";
  tableUuid: string | null;
  sort: SortKey[];
  limit: number;
}
export interface FormulaWidget extends Base {
  type: "formula";
  formula: string;
  format: FormulaFormat;
  currency: string | null;
}
export interface HeadingWidget extends Base {
  type: "heading";
  level: 2 | 3;
}
export interface BarsWidget extends Base {
  type: "bars";
  tableUuid: string | null;
  labelField: string | null;
  valueField: string | null;
  goalField: string | null;
}
/** A type this version cannot show: the stored object, kept as it was. */
export interface UnknownWidget {
  type: "unknown";
  id: string;
  title: string;
  raw: Record<string, unknown>;
}

export type Widget = ChartWidget | StatWidget | RowsWidget | FormulaWidget | HeadingWidget | BarsWidget | UnknownWidget;
export type KnownWidget = Exclude<Widget, UnknownWidget>;
export type WidgetType = KnownWidget["type"];

export const DEFAULT_LIMIT = 5;

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);

/** The integer part of a number that is at least 1, else the default. */
export function readLimit(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value >= 1 ? Math.trunc(value) : DEFAULT_LIMIT;
}

function readWidget(raw: Record<string, unknown>, index: number): Widget | null {
  if (typeof raw.type !== "string") return null;
  const id = text(raw.id) ?? `w${index}`;
  const title = text(raw.title) ?? "";
  const table = text(raw.table_uuid);
  switch (raw.type) {
    case "chart":
      return {
        id,
        type: "chart",
        title,
        tableUuid: table,
        xField: text(raw.x_field),
        yFields: Array.isArray(raw.y_fields) ? (raw.y_fields as unknown[]).filter((f): f is string => typeof f === "string") : [],
      };
    case "stat":
      return {
        id,
        type: "stat",
        title,
        tableUuid: table,
        field: text(raw.field),
        agg: AGGREGATIONS.includes(raw.agg as Aggregation) ? (raw.agg as Aggregation) : "latest",
      };
    case "rows":
      // the sort reads exactly as a table view's does
      return { id, type: "rows", title, tableUuid: table, sort: readTableViewConfig(JSON.stringify({ sort: raw.sort })).sort, limit: readLimit(raw.limit) };
    case "formula":
      return {
        id,
        type: "formula",
        title,
        formula: text(raw.formula) ?? "",
        format: raw.format === "number" || raw.format === "currency" ? raw.format : "auto",
        currency: text(raw.currency),
      };
    case "heading":
      return { id, type: "heading", title, level: raw.level === 3 ? 3 : 2 };
    case "bars":
      return {
        id,
        type: "bars",
        title,
        tableUuid: table,
        labelField: text(raw.label_field),
        valueField: text(raw.value_field),
        goalField: text(raw.goal_field),
      };
    default:
      return { type: "unknown", id, title, raw };
  }
}

/** The widgets of a dashboard's `config` text; entries without a string type are dropped. */
export function readDashboard(config: string | null | undefined): Widget[] {
  const list = readObject(config).widgets;
  if (!Array.isArray(list)) return [];
  const widgets: Widget[] = [];
  (list as unknown[]).forEach((entry, index) => {
    if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return;
    const widget = readWidget(entry as Record<string, unknown>, index);
    if (widget) widgets.push(widget);
  });
  return widgets;
}

/** One widget's stored object, its keys in their stored order. */
function storedWidget(w: Widget): Record<string, unknown> {
  switch (w.type) {
    case "chart":
      return { id: w.id, type: w.type, chart: "line", title: w.title, table_uuid: w.tableUuid, x_field: w.xField, y_fields: w.yFields };
    case "stat":
      return { id: w.id, type: w.type, title: w.title, table_uuid: w.tableUuid, field: w.field, agg: w.agg };
    case "rows":
      return { id: w.id, type: w.type, title: w.title, table_uuid: w.tableUuid, sort: w.sort, limit: w.limit };
    case "formula":
      return { id: w.id, type: w.type, title: w.title, formula: w.formula, format: w.format, currency: w.currency };
    case "heading":
      return { id: w.id, type: w.type, title: w.title, level: w.level };
    case "bars":
      return { id: w.id, type: w.type, title: w.title, table_uuid: w.tableUuid, label_field: w.labelField, value_field: w.valueField, goal_field: w.goalField };
    case "unknown":
      return w.raw;
  }
}

/** The `config` text holding these widgets, compact. */
export function writeDashboard(widgets: readonly Widget[]): string {
  return JSON.stringify({ widgets: widgets.map(storedWidget) });
}

/** A new widget's id: "w" and the time in milliseconds in base 36. */
export const newWidgetId = (now = Date.now()): string => `w${now.toString(36)}`;

/** The widgets with the one at `index` swapped with its neighbour; the list itself when there is none. */
export function moveWidget<T>(widgets: readonly T[], index: number, by: -1 | 1): T[] {
  const other = index + by;
  if (index < 0 || other < 0 || other >= widgets.length || index >= widgets.length) return [...widgets];
  const next = [...widgets];
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}
