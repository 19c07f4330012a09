// The JSON that the database screens write into text columns (field
// configurations, row data, view configurations), written compactly with
// only the keys that are set, and read leniently: unreadable text reads as an
// empty object and each key is checked for its type.

export interface SelectOption {
  id: string;
  label: string;
  color?: string;
}

export interface FieldConfig {
  options: SelectOption[];
  /** an integer from 0 to 20: what the locale formatter takes */
  decimals?: number;
  currency?: string;
}

export interface SortKey {
  field: string;
  dir: "asc" | "desc";
}

export interface TableViewConfig {
  table_uuid: string | null;
  columns: string[] | null;
  sort: SortKey[];
}

export const MAX_DECIMALS = 20;

/** The text as a JSON object, else an empty one. */
export function readObject(text: string | null | undefined): Record<string, unknown> {
  if (typeof text !== "string") return {};
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** Decimals the formatter accepts, else none. */
export function validDecimals(value: unknown): number | undefined {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= MAX_DECIMALS ? value : undefined;
}

export function readFieldConfig(text: string | null | undefined): FieldConfig {
  const raw = readObject(text);
  const options: SelectOption[] = [];
  if (Array.isArray(raw.options)) {
    for (const entry of raw.options as unknown[]) {
      if (typeof entry !== "object" || entry === null) continue;
      const { id, label, color } = entry as Record<string, unknown>;
      if (typeof id !== "string") continue;
      const option: SelectOption = { id, label: typeof label === "string" ? label : id };
      if (typeof color === "string") option.color = color;
      options.push(option);
    }
  }
  const config: FieldConfig = { options };
  const decimals = validDecimals(raw.decimals);
  if (decimals !== undefined) config.decimals = decimals;
  if (typeof raw.currency === "string") config.currency = raw.currency;
  return config;
}

/** The stored form: only the keys with a value, "{}" when none. */
export function writeFieldConfig(config: FieldConfig): string {
  const out: Record<string, unknown> = {};
  if (config.options.length > 0) out.options = config.options;
  if (config.decimals !== undefined) out.decimals = config.decimals;
  if (config.currency !== undefined) out.currency = config.currency;
  return JSON.stringify(out);
}

/**
 * The id of a new option: the label lower-cased, each run of characters
 * outside a-z and 0-9 made one "-", then "-2", "-3"… while the id is taken.
 */
export function optionId(label: string, taken: readonly string[]): string {
  const base = label.toLowerCase().replace(/[^a-z0-9]+/g, "-");
  const used = new Set(taken);
  if (!used.has(base)) return base;
  for (let n = 2; ; n++) if (!used.has(`${base}-${n}`)) return `${base}-${n}`;
}

/** The configuration the column dialog saves for what the user typed. */
export function dialogConfig(fieldType: string, options: SelectOption[], decimalsText: string, currencyText: string): FieldConfig {
  const config: FieldConfig = { options: fieldType === "select" ? options : [] };
  const typed = decimalsText.trim();
  const number = Number(typed);
  // bounded to what the locale formatter takes: it throws on anything else
  if (typed !== "" && Number.isFinite(number)) config.decimals = Math.min(MAX_DECIMALS, Math.max(0, Math.round(number)));
  const currency = currencyText.trim().toUpperCase();
  if (fieldType === "currency" && currency !== "") config.currency = currency;
  return config;
}

export function readRowData(text: string | null | undefined): Record<string, unknown> {
  return readObject(text);
}

/** The row's data with one cell set, or its key removed for null. */
export function withCell(data: Record<string, unknown>, field: string, value: unknown): Record<string, unknown> {
  const next = { ...data };
  if (value === null || value === undefined) delete next[field];
  else next[field] = value;
  return next;
}

export function readTableViewConfig(text: string | null | undefined): TableViewConfig {
  const raw = readObject(text);
  return {
    table_uuid: typeof raw.table_uuid === "string" ? raw.table_uuid : null,
    columns: Array.isArray(raw.columns) ? (raw.columns as unknown[]).filter((c): c is string => typeof c === "string") : null,
    sort: Array.isArray(raw.sort)
      ? (raw.sort as unknown[]).flatMap((entry) => {
          if (typeof entry !== "object" || entry === null) return [];
          const { field, dir } = entry as Record<string, unknown>;
          return typeof field === "string" ? [{ field, dir: dir === "desc" ? ("desc" as const) : ("asc" as const) }] : [];
        })
      : [],
  };
}

/** A new table view's configuration, keys in their stored order. */
export function newTableViewConfig(tableUuid: string | null): string {
  const config: TableViewConfig = { table_uuid: tableUuid, columns: null, sort: [] };
  return JSON.stringify(config);
}

/** A new dashboard's configuration: no widgets yet. */
export const NEW_DASHBOARD_CONFIG = JSON.stringify({ widgets: [] });
