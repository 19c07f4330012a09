// The geometry of the timeline beside the outline: the day range, the scale
// marks with the labels that fit, and one bar per row. Rows are as tall as
// the outline's rows, so bar i sits beside outline row i.

import { civilDate, dayNumber, dayText, mod, type Schedule, type ScheduleEntry } from "./schedule";

export type Zoom = "day" | "week" | "month";

export const ZOOMS: readonly Zoom[] = ["day", "week", "month"];
export const DEFAULT_ZOOM: Zoom = "week";
/** The width of one day in pixels at each zoom. */
export const DAY_WIDTH: Record<Zoom, number> = { day: 24, week: 8, month: 3 };
export const HEADER_HEIGHT = 32;
export const ROW_HEIGHT = 32;

/** The estimated width of a scale label: 6 pixels a character and 6 more. */
export const labelWidth = (label: string) => label.length * 6 + 6;

/** One row of the outline as the timeline needs it. */
export interface TimelineRow {
  item: { uuid: string; isMilestone: boolean };
  hasChildren: boolean;
}

export interface ScaleMark {
  x: number;
  /** null when a label before it leaves no room. */
  label: string | null;
}

export type Bar =
  | { kind: "milestone"; row: number; x: number; cy: number; isNa: boolean }
  | { kind: "summary"; row: number; x: number; cy: number; width: number; isNa: boolean }
  | { kind: "leaf"; row: number; x: number; cy: number; width: number; isNa: boolean; progressWidth: number };

export interface TimelineLayout {
  firstDay: number;
  lastDay: number;
  dayWidth: number;
  width: number;
  height: number;
  marks: ScaleMark[];
  bars: Bar[];
  todayX: number;
}

const pad2 = (n: number) => String(n).padStart(2, "0");
const monthLabel = (day: number) => dayText(day).slice(0, 7);

function scaleMarks(firstDay: number, lastDay: number, zoom: Zoom, dayWidth: number): ScaleMark[] {
  const raw: { day: number; label: string }[] = [];
  for (let d = firstDay; d <= lastDay; d++) {
    const { day } = civilDate(d);
    if (day === 1) raw.push({ day: d, label: monthLabel(d) });
    // Day 4 after 1970-01-01 was a Monday.
    else if (zoom === "day" && mod(d, 7) === 4) raw.push({ day: d, label: pad2(day) });
  }
  if (raw.length === 0 || raw[0].day > firstDay) {
    const leading = monthLabel(firstDay);
    const room = raw.length === 0 ? Infinity : (raw[0].day - firstDay) * dayWidth;
    if (room >= labelWidth(leading)) raw.unshift({ day: firstDay, label: leading });
  }
  const marks: ScaleMark[] = [];
  let labelEnd = -Infinity;
  for (const { day, label } of raw) {
    const x = (day - firstDay) * dayWidth;
    if (x < labelEnd) marks.push({ x, label: null });
    else {
      marks.push({ x, label });
      labelEnd = x + labelWidth(label);
    }
  }
  return marks;
}

function bar(row: TimelineRow, entry: ScheduleEntry | undefined, i: number, x: (day: number) => number, dayWidth: number): Bar | null {
  const start = dayNumber(entry?.start);
  const end = dayNumber(entry?.end);
  if (!entry || start === null || end === null) return null;
  const cy = HEADER_HEIGHT + ROW_HEIGHT * i + ROW_HEIGHT / 2;
  const left = x(start);
  const width = Math.max(2, (end - start + 1) * dayWidth);
  const isNa = entry.isNa;
  if (row.item.isMilestone && !row.hasChildren) return { kind: "milestone", row: i, x: left, cy, isNa };
  if (row.hasChildren) return { kind: "summary", row: i, x: left, cy, width, isNa };
  const progressWidth = !isNa && entry.percent > 0 ? (width * Math.min(entry.percent, 100)) / 100 : 0;
  return { kind: "leaf", row: i, x: left, cy, width, isNa, progressWidth };
}

/** Where everything of the timeline goes, for the given rows, zoom and today's day number. */
export function timelineLayout(rows: readonly TimelineRow[], schedule: Schedule, zoom: Zoom, today: number): TimelineLayout {
  const dayWidth = DAY_WIDTH[zoom];
  let minStart: number | null = null;
  let maxEnd: number | null = null;
  for (const row of rows) {
    const entry = schedule.get(row.item.uuid);
    const s = dayNumber(entry?.start);
    const e = dayNumber(entry?.end);
    if (s !== null && (minStart === null || s < minStart)) minStart = s;
    if (e !== null && (maxEnd === null || e > maxEnd)) maxEnd = e;
  }
  const firstDay = (minStart ?? today) - 3;
  const lastDay = Math.max((maxEnd ?? today) + 4, today + 4);
  const x = (day: number) => (day - firstDay) * dayWidth;
  const bars: Bar[] = [];
  rows.forEach((row, i) => {
    const b = bar(row, schedule.get(row.item.uuid), i, x, dayWidth);
    if (b) bars.push(b);
  });
  return {
    firstDay,
    lastDay,
    dayWidth,
    width: x(lastDay + 1),
    height: HEADER_HEIGHT + ROW_HEIGHT * rows.length,
    marks: scaleMarks(firstDay, lastDay, zoom, dayWidth),
    bars,
    todayX: x(today) + dayWidth / 2,
  };
}

/** The outline of a summary bar: a bracket hanging from its top edge with a foot at each end. */
export function summaryPath(x: number, cy: number, width: number): string {
  const t = cy - 7;
  const points: [number, number][] = [
    [x, t + 9],
    [x, t],
    [x + width, t],
    [x + width, t + 9],
    [x + width - 4, t + 4],
    [x + 4, t + 4],
    [x, t + 9],
  ];
  return `M${points.map(([px, py]) => `${px},${py}`).join(" L")} Z`;
}

/** The corners of a milestone's diamond around (x, cy). */
export function diamondPoints(x: number, cy: number): string {
  return `${x},${cy - 5} ${x + 5},${cy} ${x},${cy + 5} ${x - 5},${cy}`;
}
