// The project schedule: everything the outline shows that is not stored.
// Outline numbers, summary dates, durations, percentages and suggested starts
// are derived here from the stored items and links, every time the detail
// loads; typed dates become new stored dates through `applyDateEdit`; the
// tab-separated outline text is what copy and paste exchange (also with
// spreadsheets). Nothing here touches React or the client.
//
// Calendar arithmetic works on day numbers (days since 1970-01-01, proleptic
// Gregorian) with the days-from-civil / civil-from-days conversions, never on
// `Date` objects, so it is exact for any year and free of time zones.

import { todayLocal } from "../client/dates";
import type { ProjectItemDto, ProjectLinkDto } from "../client/types";

/** The records the schedule reads: the items and links of `project_detail`. */
export type ScheduleItem = Pick<
  ProjectItemDto,
  "uuid" | "parentUuid" | "name" | "startDate" | "endDate" | "isMilestone" | "percentComplete" | "notApplicable" | "position"
>;
export type ScheduleLink = Pick<ProjectLinkDto, "uuid" | "predUuid" | "succUuid" | "lagDays">;

export interface ScheduleEntry {
  start: string | null;
  end: string | null;
  durationDays: number | null;
  /** 0..100 */
  percent: number;
  /** The outline number: "1", "2.3", "2.3.1". */
  wbs: string;
  suggestedStart: string | null;
  hasChildren: boolean;
  isNa: boolean;
}

export type Schedule = Map<string, ScheduleEntry>;

// ---- days ----

const DATE_FORM = /^(\d{4})-(\d{2})-(\d{2})$/;
/** Days from 0000-03-01 to 1970-01-01. */
const EPOCH_OFFSET = 719468;
const ERA_DAYS = 146097;

/** A true modulo: the result has the sign of the divisor, so days before 1970 work. */
export function mod(n: number, m: number): number {
  return ((n % m) + m) % m;
}

/**
 * The day number of a "YYYY-MM-DD" text, or null when it is not of that form,
 * or its month is outside 1..12 or its day outside 1..31. Days past a month's
 * end run on into the next month (2023-02-30 is 2023-03-02).
 */
export function dayNumber(text: string | null | undefined): number | null {
  if (typeof text !== "string") return null;
  const match = DATE_FORM.exec(text);
  if (!match) return null;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  // Years counted from March, so the leap day is the last day of a year.
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const monthFromMarch = month > 2 ? month - 3 : month + 9;
  const dayOfYear = Math.floor((153 * monthFromMarch + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * ERA_DAYS + dayOfEra - EPOCH_OFFSET;
}

/** The civil date of a day number: year, month 1..12, day 1..31. */
export function civilDate(dayNum: number): { year: number; month: number; day: number } {
  const z = dayNum + EPOCH_OFFSET;
  const era = Math.floor(z / ERA_DAYS);
  const dayOfEra = z - era * ERA_DAYS;
  const yearOfEra = Math.floor(
    (dayOfEra - Math.floor(dayOfEra / 1460) + Math.floor(dayOfEra / 36524) - Math.floor(dayOfEra / 146096)) / 365,
  );
  const dayOfYear = dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100));
  const monthFromMarch = Math.floor((5 * dayOfYear + 2) / 153);
  const day = dayOfYear - Math.floor((153 * monthFromMarch + 2) / 5) + 1;
  const month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return { year, month, day };
}

const pad = (n: number, width: number) => String(n).padStart(width, "0");

/** "YYYY-MM-DD" of a day number, the year padded to four digits. */
export function dayText(dayNum: number): string {
  const { year, month, day } = civilDate(dayNum);
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

/** The device's local calendar date as "YYYY-MM-DD". */
export function todayText(): string {
  return todayLocal();
}

/** Days from start to end, both counted; null when either is missing or invalid. */
export function inclusiveDays(start: string | null | undefined, end: string | null | undefined): number | null {
  const s = dayNumber(start);
  const e = dayNumber(end);
  return s === null || e === null ? null : e - s + 1;
}

const textOrNull = (dayNum: number | null) => (dayNum === null ? null : dayText(dayNum));
const clampPercent = (p: number) => Math.min(100, Math.max(0, Math.trunc(Number.isFinite(p) ? p : 0)));

/** floor((Σ p×w + floor(Σ w / 2)) / max(1, Σ w)): the weighted mean, rounded half up. */
function weightedPercent(sumPW: number, sumW: number): number {
  return Math.floor((sumPW + Math.floor(sumW / 2)) / Math.max(1, sumW));
}

// ---- the tree ----

/** Siblings by position, then uuid as plain text (not locale order). */
export function compareSiblings(a: ScheduleItem, b: ScheduleItem): number {
  if (a.position !== b.position) return a.position - b.position;
  return a.uuid < b.uuid ? -1 : a.uuid > b.uuid ? 1 : 0;
}

/**
 * Each item's parent within the tree: its stored parent when that is an item
 * of the list whose parent chain does not come back to the item; otherwise
 * null, so damaged data (cycles, missing parents) still makes a tree. An
 * item's chain comes back to it exactly when the item lies on a cycle of
 * parent links, so the cycles are found once, in linear time.
 */
export function effectiveParents(items: readonly ScheduleItem[]): Map<string, string | null> {
  const listedParent = new Map<string, string | null>();
  for (const item of items) listedParent.set(item.uuid, null);
  for (const item of items) {
    if (item.parentUuid !== null && listedParent.has(item.parentUuid)) listedParent.set(item.uuid, item.parentUuid);
  }
  const onCycle = new Set<string>();
  const done = new Set<string>();
  for (const startUuid of listedParent.keys()) {
    const path: string[] = [];
    const onPath = new Map<string, number>();
    let current: string | null = startUuid;
    while (current !== null && !done.has(current) && !onPath.has(current)) {
      onPath.set(current, path.length);
      path.push(current);
      current = listedParent.get(current) ?? null;
    }
    if (current !== null && onPath.has(current)) {
      for (let i = onPath.get(current)!; i < path.length; i++) onCycle.add(path[i]);
    }
    for (const uuid of path) done.add(uuid);
  }
  const parents = new Map<string, string | null>();
  for (const [uuid, parent] of listedParent) parents.set(uuid, onCycle.has(uuid) ? null : parent);
  return parents;
}

interface Tree {
  roots: ScheduleItem[];
  children: Map<string, ScheduleItem[]>;
}

function buildTree(items: readonly ScheduleItem[]): Tree {
  const parents = effectiveParents(items);
  const sorted = [...items].sort(compareSiblings);
  const roots: ScheduleItem[] = [];
  const children = new Map<string, ScheduleItem[]>();
  const seen = new Set<string>();
  for (const item of sorted) {
    if (seen.has(item.uuid)) continue; // a uuid listed twice counts once
    seen.add(item.uuid);
    const parent = parents.get(item.uuid) ?? null;
    if (parent === null) roots.push(item);
    else {
      const list = children.get(parent);
      if (list) list.push(item);
      else children.set(parent, [item]);
    }
  }
  return { roots, children };
}

/** The items in pre-order (parents before children, siblings in order) with their outline numbers. */
function preOrder(tree: Tree): { item: ScheduleItem; wbs: string }[] {
  const out: { item: ScheduleItem; wbs: string }[] = [];
  // An explicit stack: a deep outline must not exhaust the call stack.
  const stack: { item: ScheduleItem; wbs: string }[] = [];
  for (let i = tree.roots.length - 1; i >= 0; i--) stack.push({ item: tree.roots[i], wbs: String(i + 1) });
  while (stack.length > 0) {
    const node = stack.pop()!;
    out.push(node);
    const kids = tree.children.get(node.item.uuid) ?? [];
    for (let i = kids.length - 1; i >= 0; i--) stack.push({ item: kids[i], wbs: `${node.wbs}.${i + 1}` });
  }
  return out;
}

interface Rollup {
  start: number | null;
  end: number | null;
  percent: number;
  weight: number;
  isNa: boolean;
}

function leafRollup(item: ScheduleItem): Rollup {
  const start = dayNumber(item.startDate);
  const end = item.isMilestone ? start : dayNumber(item.endDate);
  const length = item.isMilestone ? 0 : start !== null && end !== null ? end - start + 1 : null;
  return {
    start,
    end,
    percent: item.notApplicable ? 0 : clampPercent(item.percentComplete),
    weight: Math.max(1, length ?? 1),
    isNa: item.notApplicable,
  };
}

const minOf = (a: number | null, b: number | null) => (a === null ? b : b === null ? a : Math.min(a, b));
const maxOf = (a: number | null, b: number | null) => (a === null ? b : b === null ? a : Math.max(a, b));

function summaryRollup(kids: readonly Rollup[]): Rollup {
  const applicable = kids.filter((k) => !k.isNa);
  const isNa = applicable.length === 0;
  const span = isNa ? kids : applicable;
  let start: number | null = null;
  let end: number | null = null;
  for (const k of span) {
    start = minOf(start, k.start);
    end = maxOf(end, k.end);
  }
  let sumPW = 0;
  let sumW = 0;
  for (const k of applicable) {
    sumPW += k.percent * k.weight;
    sumW += k.weight;
  }
  return {
    start,
    end,
    percent: weightedPercent(sumPW, sumW),
    weight: start !== null && end !== null ? Math.max(1, end - start + 1) : 1,
    isNa,
  };
}

/** The schedule entry of every item, keyed by uuid. */
export function computeSchedule(items: readonly ScheduleItem[], links: readonly ScheduleLink[]): Schedule {
  const tree = buildTree(items);
  const order = preOrder(tree);
  const rollups = new Map<string, Rollup>();
  // Reverse pre-order visits every child before its parent.
  for (let i = order.length - 1; i >= 0; i--) {
    const { item } = order[i];
    const kids = tree.children.get(item.uuid);
    rollups.set(item.uuid, kids ? summaryRollup(kids.map((k) => rollups.get(k.uuid)!)) : leafRollup(item));
  }

  const suggested = new Map<string, number>();
  for (const link of links) {
    const pred = rollups.get(link.predUuid);
    if (!pred || !rollups.has(link.succUuid) || pred.isNa || pred.end === null) continue;
    const candidate = pred.end + 1 + link.lagDays;
    const best = suggested.get(link.succUuid);
    if (best === undefined || candidate > best) suggested.set(link.succUuid, candidate);
  }

  const schedule: Schedule = new Map();
  for (const { item, wbs } of order) {
    const r = rollups.get(item.uuid)!;
    const hasChildren = tree.children.has(item.uuid);
    const durationDays =
      item.isMilestone && !hasChildren ? 0 : r.start !== null && r.end !== null ? r.end - r.start + 1 : null;
    schedule.set(item.uuid, {
      start: textOrNull(r.start),
      end: textOrNull(r.end),
      durationDays,
      percent: r.percent,
      wbs,
      suggestedStart: textOrNull(suggested.get(item.uuid) ?? null),
      hasChildren,
      isNa: r.isNa,
    });
  }
  return schedule;
}

/**
 * The project's overall percentage over its top-level items, weighted by
 * their durations; 0 without items, null when none of them applies. Members
 * of a parent cycle count as top-level, as the schedule numbers them.
 */
export function projectPercent(items: readonly ScheduleItem[], schedule: Schedule): number | null {
  const listed = new Set(items.map((i) => i.uuid));
  const top = items.filter(
    (i) => i.parentUuid === null || !listed.has(i.parentUuid) || schedule.get(i.uuid)?.wbs.includes(".") === false,
  );
  if (top.length === 0) return 0;
  let sumPW = 0;
  let sumW = 0;
  for (const item of top) {
    const entry = schedule.get(item.uuid);
    if (!entry || entry.isNa) continue;
    const weight = Math.max(1, entry.durationDays ?? 1);
    sumPW += entry.percent * weight;
    sumW += weight;
  }
  return sumW === 0 ? null : weightedPercent(sumPW, sumW);
}

/** Outline numbers in outline order: compared part by part as numbers, a missing part counting as 0. */
export function compareWbs(a: string, b: string): number {
  const pa = a.split(".");
  const pb = b.split(".");
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = Number.parseInt(pa[i] ?? "0", 10) || 0;
    const y = Number.parseInt(pb[i] ?? "0", 10) || 0;
    if (x !== y) return x - y;
  }
  return 0;
}

/** A link's lag as shown after an outline number: "" for 0, "+3d", "-2d". */
export function lagText(lagDays: number): string {
  if (lagDays === 0) return "";
  return lagDays > 0 ? `+${lagDays}d` : `${lagDays}d`;
}

// ---- date edits ----

export interface DateTriple {
  start: string | null;
  end: string | null;
  isMilestone: boolean;
}

export type DateEdit =
  | { kind: "start"; value: string | null }
  | { kind: "end"; value: string | null }
  | { kind: "duration"; value: number };

/** The stored dates after the user typed a start, an end or a duration. */
export function applyDateEdit(old: DateTriple, edit: DateEdit, today: string): DateTriple {
  const T = dayNumber(today) ?? 0;
  const S = dayNumber(old.start);
  const E = dayNumber(old.end);
  const M = old.isMilestone;
  const result = (start: number | null, end: number | null, isMilestone = M): DateTriple => ({
    start: textOrNull(start),
    end: textOrNull(end),
    isMilestone,
  });

  switch (edit.kind) {
    case "start": {
      if (edit.value === null) return result(null, M ? null : E);
      const day = dayNumber(edit.value);
      if (day === null) return old;
      if (M) return result(day, day);
      if (S !== null && E !== null) return result(day, day + (E - S)); // the item moves, keeping its length
      if (E === null) return result(day, null);
      return result(day, Math.max(E, day));
    }
    case "end": {
      if (edit.value === null) return result(M ? null : S, null);
      const day = dayNumber(edit.value);
      if (day === null) return old;
      if (M) return result(day, day);
      return result(Math.min(S ?? day, day), day);
    }
    case "duration": {
      const d = edit.value;
      if (d <= 0) {
        const on = S ?? E ?? T;
        return result(on, on, true);
      }
      if (S !== null) return result(S, S + d - 1, false);
      if (E !== null) return result(E - d + 1, E, false);
      return result(T, T + d - 1, false);
    }
  }
}

// ---- outline text ----

export interface OutlineLine {
  name: string;
  depth: number;
  start: string | null;
  end: string | null;
  isMilestone: boolean;
  percent: number;
  notApplicable: boolean;
}

/**
 * An item and its subtree as tab-separated lines: indentation by tabs, then
 * name, duration, start, end and percent (or "n/a"), trailing empty fields
 * dropped. The stored dates are written, not the rolled-up ones. An empty
 * name is written as one space, so that the fields after it are not read
 * back as indentation.
 */
export function outlineToText(items: readonly ScheduleItem[], rootUuid: string): string {
  const root = items.find((i) => i.uuid === rootUuid);
  if (!root) return "";
  const children = new Map<string, ScheduleItem[]>();
  for (const item of [...items].sort(compareSiblings)) {
    if (item.parentUuid === null) continue;
    const list = children.get(item.parentUuid);
    if (list) list.push(item);
    else children.set(item.parentUuid, [item]);
  }
  const lines: string[] = [];
  const visited = new Set<string>();
  const stack: { item: ScheduleItem; depth: number }[] = [{ item: root, depth: 0 }];
  while (stack.length > 0) {
    const { item, depth } = stack.pop()!;
    if (visited.has(item.uuid)) continue;
    visited.add(item.uuid);
    lines.push("\t".repeat(depth) + outlineFields(item).join("\t"));
    const kids = children.get(item.uuid) ?? [];
    for (let i = kids.length - 1; i >= 0; i--) stack.push({ item: kids[i], depth: depth + 1 });
  }
  return lines.join("\n");
}

function outlineFields(item: ScheduleItem): string[] {
  const name = item.name.replace(/^\s+/, "").replace(/\t/g, " ");
  const duration = item.isMilestone ? "0" : String(inclusiveDays(item.startDate, item.endDate) ?? "");
  const percent = item.notApplicable ? "n/a" : item.percentComplete > 0 ? String(item.percentComplete) : "";
  const fields = [name === "" ? " " : name, duration, item.startDate ?? "", item.endDate ?? "", percent];
  while (fields.length > 1 && fields[fields.length - 1] === "") fields.pop();
  return fields;
}

const NA_TEXTS = new Set(["na", "n/a", "-"]);
const DIGITS = /^\d+$/;

/** Pasted outline text as lines to create; blank lines are skipped. */
export function parseOutlineText(text: string): OutlineLine[] {
  const out: OutlineLine[] = [];
  let previousDepth: number | null = null;
  for (const raw of text.split("\n")) {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (line.trim() === "") continue;
    let tabs = 0;
    while (line[tabs] === "\t") tabs++;
    const depth: number = previousDepth === null ? 0 : Math.min(tabs, previousDepth + 1);
    const [name = "", duration = "", startField = "", endField = "", percentField = ""] = line
      .slice(tabs)
      .split("\t")
      .map((f) => f.trim());
    // A line whose name is blank but carries another field is an unnamed item;
    // one that carries nothing at all has already been skipped as blank.
    previousDepth = depth;

    let start = DATE_FORM.test(startField) ? startField : null;
    let end = DATE_FORM.test(endField) ? endField : null;
    let isMilestone = false;
    if (DIGITS.test(duration)) {
      const d = Number(duration);
      if (d === 0) {
        isMilestone = true;
        start = start ?? end;
        end = start;
      } else if (start !== null && end === null) {
        const s = dayNumber(start);
        if (s !== null) end = dayText(s + d - 1);
      } else if (end !== null && start === null) {
        const e = dayNumber(end);
        if (e !== null) start = dayText(e - d + 1);
      }
    }

    const percentText = percentField.replace("%", "");
    const notApplicable = NA_TEXTS.has(percentText.toLowerCase());
    const percent = !notApplicable && DIGITS.test(percentText) ? Math.min(100, Number(percentText)) : 0;
    out.push({ name, depth, start, end, isMilestone, percent, notApplicable });
  }
  return out;
}

// ---- predecessor text ----

/** An item's incoming links as outline numbers with their lags: "1.1+2d, 3". */
export function predecessorText(itemUuid: string, links: readonly ScheduleLink[], schedule: Schedule): string {
  const parts: string[] = [];
  for (const link of links) {
    if (link.succUuid !== itemUuid) continue;
    const pred = schedule.get(link.predUuid);
    if (pred) parts.push(pred.wbs + lagText(link.lagDays));
  }
  return parts.join(", ");
}

export interface PredecessorRef {
  predUuid: string;
  lagDays: number;
}

const PREDECESSOR_PIECE = /^([\d.]+)(?:([+-]\d+)d)?$/;

/**
 * The predecessors typed for an item: outline numbers with an optional lag
 * ("1.2", "1.2+3d", "4-1d") separated by commas. Pieces that do not read,
 * name no item or name the item itself are left out; a later piece for the
 * same predecessor replaces the earlier one.
 */
export function parsePredecessorText(text: string, itemUuid: string, schedule: Schedule): PredecessorRef[] {
  const byWbs = new Map<string, string>();
  for (const [uuid, entry] of schedule) byWbs.set(entry.wbs, uuid);
  const refs = new Map<string, number>();
  for (const piece of text.split(",")) {
    const match = PREDECESSOR_PIECE.exec(piece.trim());
    if (!match) continue;
    const predUuid = byWbs.get(match[1]);
    if (predUuid === undefined || predUuid === itemUuid) continue;
    refs.set(predUuid, match[2] === undefined ? 0 : Number(match[2]));
  }
  return [...refs].map(([predUuid, lagDays]) => ({ predUuid, lagDays }));
}

// ---- rows ----

export interface ScheduleRow<T extends ScheduleItem = ScheduleItem> {
  item: T;
  depth: number;
  hasChildren: boolean;
  entry: ScheduleEntry;
}

/** Every item in outline order (by outline number), with its depth. */
export function scheduleRows<T extends ScheduleItem>(items: readonly T[], schedule: Schedule): ScheduleRow<T>[] {
  const rows: ScheduleRow<T>[] = [];
  const seen = new Set<string>();
  for (const item of items) {
    const entry = schedule.get(item.uuid);
    if (!entry || seen.has(item.uuid)) continue;
    seen.add(item.uuid);
    rows.push({ item, depth: entry.wbs.split(".").length - 1, hasChildren: entry.hasChildren, entry });
  }
  return rows.sort((a, b) => compareWbs(a.entry.wbs, b.entry.wbs));
}
