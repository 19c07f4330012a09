// The value functions of note databases: number and text coercion, the text
// a cell shows, and the row order of a sort. The formulas and the dashboard
// widgets reuse them, so they take plain values and depend on no screen.

import type { NoteDbFieldDto, NoteDbRowDto } from "../../client/types";
import { readFieldConfig, type SortKey } from "./configs";

/** A row with its data read as an object keyed by field uuid. */
export interface CellPair {
  row: NoteDbRowDto;
  cells: Record<string, unknown>;
}

// the whole text must be a number: decimal with optional sign, fraction and
// exponent, or an integer with a 0x, 0o or 0b prefix
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
const PREFIXED = /^(0[xX][0-9a-fA-F]+|0[oO][0-7]+|0[bB][01]+)$/;

/** The number a cell value stands for, or null. */
export function toNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string") return null;
  const text = value.trim();
  if (!DECIMAL.test(text) && !PREFIXED.test(text)) return null;
  const number = Number(text);
  return Number.isFinite(number) ? number : null;
}

/** The text a cell value stands for; numbers in their shortest round-trip form. */
export function toText(value: unknown): string {
  if (typeof value === "string") return value;
  // String() gives the shortest form that reads back, with exponents from 1e21 and below 1e-6
  if (typeof value === "number") return String(value);
  if (typeof value === "boolean") return value ? "true" : "false";
  return "";
}

/** The fraction digits of a number cell: at least and at most `decimals` when set, else 0 to 2. */
function numberOptions(decimals: number | undefined): Intl.NumberFormatOptions {
  return decimals === undefined
    ? { minimumFractionDigits: 0, maximumFractionDigits: 2 }
    : { minimumFractionDigits: decimals, maximumFractionDigits: decimals };
}

/** The number shown, with a value that rounds to zero shown as 0 so that "-0" never appears. */
function shownNumber(number: number, decimals: number | undefined): number {
  const places = decimals ?? 2;
  return Math.abs(number) < 0.5 * 10 ** -places || Object.is(number, -0) ? 0 : number;
}

/** The text a cell shows, with the web view's locale. */
export function formatCell(field: Pick<NoteDbFieldDto, "fieldType" | "config">, value: unknown): string {
  const config = readFieldConfig(field.config);
  switch (field.fieldType) {
    case "number":
    case "currency": {
      const number = toNumber(value);
      if (number === null) return "";
      const shown = shownNumber(number, config.decimals);
      const digits = numberOptions(config.decimals);
      if (field.fieldType === "currency") {
        try {
          return new Intl.NumberFormat(undefined, { style: "currency", currency: config.currency ?? "USD", ...digits }).format(shown);
        } catch {
          // a code the formatter refuses: the plain number below
        }
      }
      return new Intl.NumberFormat(undefined, digits).format(shown);
    }
    case "checkbox":
      return value === true ? "✓" : "";
    case "select": {
      const text = toText(value);
      return config.options.find((o) => o.id === text)?.label ?? text;
    }
    default:
      return toText(value);
  }
}

const collator = new Intl.Collator();

/** How two cells compare under one key before the direction; 0 when this key does not decide. */
function compareCells(a: unknown, b: unknown): { order: number; directed: boolean } {
  const na = toNumber(a);
  const nb = toNumber(b);
  if (na !== null && nb !== null) return { order: na - nb, directed: true };
  // numbers first, whatever the direction
  if (na !== null) return { order: -1, directed: false };
  if (nb !== null) return { order: 1, directed: false };
  const ta = toText(a);
  const tb = toText(b);
  if (ta === "" && tb === "") return { order: 0, directed: false };
  // empties last, whatever the direction
  if (ta === "") return { order: 1, directed: false };
  if (tb === "") return { order: -1, directed: false };
  return { order: collator.compare(ta, tb), directed: true };
}

/** The pairs ordered by the keys; a stable sort, the incoming order where no key decides. */
export function sortRows<P extends Pick<CellPair, "cells">>(pairs: readonly P[], keys: readonly SortKey[]): P[] {
  if (keys.length === 0) return [...pairs];
  return pairs
    .map((pair, index) => ({ pair, index }))
    .sort((x, y) => {
      for (const key of keys) {
        const { order, directed } = compareCells(x.pair.cells[key.field], y.pair.cells[key.field]);
        if (order !== 0) return directed && key.dir === "desc" ? -order : order;
      }
      return x.index - y.index;
    })
    .map(({ pair }) => pair);
}

/** The first date field in list order. */
export function firstDateField<F extends Pick<NoteDbFieldDto, "fieldType">>(fields: readonly F[]): F | undefined {
  return fields.find((f) => f.fieldType === "date");
}
