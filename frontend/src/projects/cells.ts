// What committing a typed cell sends. Each function reads the trimmed text
// against the stored item and gives the change to make, or null when the
// text changes nothing (or does not read, so the cell shows its stored value).
import {
  applyDateEdit,
  parsePredecessorText,
  type DateEdit,
  type DateTriple,
  type Schedule,
  type ScheduleItem,
  type ScheduleLink,
} from "./schedule";

export type Column = "name" | "duration" | "start" | "end" | "percent" | "preds";

export const COLUMNS: readonly Column[] = ["name", "duration", "start", "end", "percent", "preds"];

/** Columns that summary rows show rolled up and cannot edit. */
export const LEAF_ONLY: ReadonlySet<Column> = new Set(["duration", "start", "end", "percent"]);

export type PercentChange = { kind: "na" } | { kind: "clear-na"; percent: number } | { kind: "percent"; percent: number };

const NA_TEXTS = new Set(["na", "n/a", "-"]);

/** The percent cell: "n/a" (and "na", "-") marks the row; an integer, clamped to 0..100, clears the mark or sets the percent. */
export function percentChange(text: string, item: Pick<ScheduleItem, "notApplicable" | "percentComplete">): PercentChange | null {
  const t = text.trim();
  if (NA_TEXTS.has(t.toLowerCase())) return item.notApplicable ? null : { kind: "na" };
  const digits = /^-?\d+/.exec(t.replace("%", "").trim());
  if (!digits) return null;
  const percent = Math.min(100, Math.max(0, Number(digits[0])));
  if (item.notApplicable) return { kind: "clear-na", percent };
  return percent === item.percentComplete ? null : { kind: "percent", percent };
}

const DATE_TEXT = /^\d{4}-\d{2}-\d{2}$/;

/** The date edit a duration, start or end text asks for; null when it does not read. */
export function dateEdit(column: "duration" | "start" | "end", text: string): DateEdit | null {
  const t = text.trim();
  if (column === "duration") {
    if (t === "") return { kind: "end", value: null };
    const digits = /^\d+/.exec(t);
    return digits ? { kind: "duration", value: Number(digits[0]) } : null;
  }
  if (t === "") return { kind: column, value: null };
  return DATE_TEXT.test(t) ? { kind: column, value: t } : null;
}

/** The new stored dates of a duration, start or end commit; null when nothing would change. */
export function dateChange(
  column: "duration" | "start" | "end",
  text: string,
  item: Pick<ScheduleItem, "startDate" | "endDate" | "isMilestone">,
  today: string,
): DateTriple | null {
  const edit = dateEdit(column, text);
  if (!edit) return null;
  const old: DateTriple = { start: item.startDate, end: item.endDate, isMilestone: item.isMilestone };
  const next = applyDateEdit(old, edit, today);
  return next.start === old.start && next.end === old.end && next.isMilestone === old.isMilestone ? null : next;
}

export interface PredecessorPlan {
  /** links to delete, by uuid */
  remove: string[];
  /** links whose lag changes */
  lags: { uuid: string; lagDays: number }[];
  /** new links into the item */
  add: { predUuid: string; lagDays: number }[];
}

/** The predecessors cell: the typed list against the item's incoming links. */
export function predecessorPlan(text: string, itemUuid: string, links: readonly ScheduleLink[], schedule: Schedule): PredecessorPlan {
  const wanted = new Map(parsePredecessorText(text, itemUuid, schedule).map((r) => [r.predUuid, r.lagDays]));
  const plan: PredecessorPlan = { remove: [], lags: [], add: [] };
  const existing = new Set<string>();
  for (const link of links) {
    if (link.succUuid !== itemUuid) continue;
    existing.add(link.predUuid);
    const lag = wanted.get(link.predUuid);
    if (lag === undefined) plan.remove.push(link.uuid);
    else if (lag !== link.lagDays) plan.lags.push({ uuid: link.uuid, lagDays: lag });
  }
  for (const [predUuid, lagDays] of wanted) if (!existing.has(predUuid)) plan.add.push({ predUuid, lagDays });
  return plan;
}
