// What each widget shows, computed from its table's fields and rows: the
// stat's text and tone, the formula's formatted value, the recent rows and
// the progress bars. Plain data in, texts out.

import type { NoteDbFieldDto } from "../../client/types";
import type { SortKey } from "../databases/configs";
import { firstDateField, formatCell, sortRows, toNumber, type CellPair } from "../databases/values";
import type { BarsWidget, FormulaWidget, RowsWidget, StatWidget, Widget } from "./config";
import { aggregateColumn, formulaRefs, parseFormula, type FormulaRef, type FormulaTable } from "./formula";
import { DASH_TEXTS } from "./texts";

type Field = Pick<NoteDbFieldDto, "uuid" | "name" | "fieldType" | "config">;

export const NO_VALUE = "—";

const numberText = (value: number): string => new Intl.NumberFormat().format(value);

/** The title, or the default label of the widget's type. */
export function widgetLabel(widget: Widget): string {
  return widget.title || DASH_TEXTS.defaultLabels[widget.type];
}

export interface StatDisplay {
  text: string;
  /** a change up or down; none for a plain value */
  tone: "up" | "down" | null;
}

export function statDisplay(pairs: readonly CellPair[], fields: readonly Field[], widget: Pick<StatWidget, "field" | "agg">): StatDisplay {
  if (widget.field === null) return { text: NO_VALUE, tone: null };
  const value = aggregateColumn(pairs, widget.field, widget.agg, firstDateField(fields)?.uuid);
  if (value === null) return { text: NO_VALUE, tone: null };
  if (widget.agg === "count") return { text: numberText(value), tone: null };
  const field = fields.find((f) => f.uuid === widget.field);
  const text = field ? formatCell(field, value) : numberText(value);
  if (widget.agg !== "delta" || value === 0) return { text, tone: null };
  return value > 0 ? { text: `+${text}`, tone: "up" } : { text, tone: "down" };
}

const folded = (name: string) => name.trim().toLowerCase();

/** The page's tables a formula reads: those whose name matches a reference's table. */
export function referencedTables<T extends { name: string }>(tables: readonly T[], refs: readonly FormulaRef[]): T[] {
  const wanted = new Set(refs.map((r) => folded(r.table)));
  return tables.filter((t) => wanted.has(folded(t.name)));
}

/**
 * The tables the given widgets read, each once in the order first met: a
 * widget's own table, and the page's tables a formula names. A table the
 * page no longer has is still read, under no name.
 */
export function widgetTables(widgets: readonly Widget[], tables: readonly { uuid: string; name: string }[]): { uuid: string; name: string }[] {
  const named = new Map(tables.map((t) => [t.uuid, t.name]));
  const read = new Map<string, string>();
  for (const widget of widgets) {
    if (widget.type === "formula") {
      const parsed = parseFormula(widget.formula);
      if (parsed.ok) for (const t of referencedTables(tables, formulaRefs(parsed.ast))) read.set(t.uuid, t.name);
    } else if ("tableUuid" in widget && widget.tableUuid !== null && !read.has(widget.tableUuid)) {
      read.set(widget.tableUuid, named.get(widget.tableUuid) ?? "");
    }
  }
  return [...read].map(([uuid, name]) => ({ uuid, name }));
}

/** The formula's value in the widget's format; "auto" follows the first referenced currency field. */
export function formulaText(value: number, widget: Pick<FormulaWidget, "format" | "currency">, refs: readonly FormulaRef[], tables: readonly FormulaTable[]): string {
  if (widget.format === "currency") {
    try {
      return new Intl.NumberFormat(undefined, { style: "currency", currency: widget.currency ?? "USD", minimumFractionDigits: 0, maximumFractionDigits: 2 }).format(value);
    } catch {
      return numberText(value);
    }
  }
  if (widget.format === "auto") {
    for (const ref of refs) {
      if (ref.field === null) continue;
      const table = tables.find((t) => folded(t.name) === folded(ref.table));
      const field = table?.fields.find((f) => folded(f.name) === folded(ref.field!));
      if (field?.fieldType === "currency") return formatCell(field as Field, value);
    }
  }
  return numberText(value);
}

/** The rows the "Recent rows" widget lists and the first three fields it shows. */
export function recentRows(pairs: readonly CellPair[], fields: readonly Field[], widget: Pick<RowsWidget, "sort" | "limit">): { columns: Field[]; rows: CellPair[] } {
  const date = firstDateField(fields);
  const keys: SortKey[] = widget.sort.length > 0 ? widget.sort : date ? [{ field: date.uuid, dir: "desc" }] : [];
  return { columns: fields.slice(0, 3), rows: sortRows(pairs, keys).slice(0, widget.limit) };
}

/** The ten colours of the progress bars, taken in turn. */
export const BAR_COLOURS = ["#e8590c", "#1a73e8", "#40c057", "#f08c00", "#e64980", "#7950f2", "#12b886", "#fa5252", "#4263eb", "#74b816"] as const;

export interface Bar {
  key: string;
  label: string;
  /** 0 to 100 */
  progress: number;
  valueText: string;
  goalText: string;
  colour: string;
}

// a field that is gone formats its cells as plain text
const fieldOr = (fields: readonly Field[], uuid: string): Field => fields.find((f) => f.uuid === uuid) ?? { uuid, name: "", fieldType: "text", config: "{}" };

/** One bar per row that has a value or a goal, in stored order. */
export function progressBars(pairs: readonly CellPair[], fields: readonly Field[], widget: Pick<BarsWidget, "labelField" | "valueField" | "goalField">): Bar[] {
  const { labelField, valueField, goalField } = widget;
  if (valueField === null && goalField === null) return [];
  const bars: Bar[] = [];
  pairs.forEach(({ row, cells }, index) => {
    const value = valueField === null ? null : toNumber(cells[valueField]);
    const goal = goalField === null ? null : toNumber(cells[goalField]);
    if (value === null && goal === null) return;
    const progress = goal !== null && goal > 0 ? Math.min(100, Math.max(0, ((value ?? 0) / goal) * 100)) : 0;
    const label = labelField === null ? "" : formatCell(fieldOr(fields, labelField), cells[labelField]);
    bars.push({
      key: row.uuid,
      label: label || DASH_TEXTS.untitled,
      progress,
      valueText: valueField === null ? NO_VALUE : formatCell(fieldOr(fields, valueField), value ?? 0),
      goalText: goal === null || goalField === null ? NO_VALUE : formatCell(fieldOr(fields, goalField), goal),
      colour: BAR_COLOURS[index % BAR_COLOURS.length],
    });
  });
  return bars;
}
