// What each day of the grid lists — the day's events, the tasks due, and
// the count of tasks completed — and how many of them a cell has room for.

import type { CalendarDto, EventDto, TaskDto } from "../client/types";
import { DEFAULT_EVENT_COLOR } from "./texts";

export type DayEntry =
  | { kind: "event"; id: number; title: string; color: string }
  | { kind: "task"; id: number; title: string }
  | { kind: "completed"; count: number };

export interface EntrySources {
  events: readonly EventDto[];
  due: readonly TaskDto[];
  completed: readonly TaskDto[];
  calendars: readonly CalendarDto[];
  /** a calendar id, or null for all calendars */
  calendarFilter: number | null;
  eventPasses: (event: EventDto) => boolean;
  taskPasses: (task: TaskDto) => boolean;
}

const dayOf = (text: string | null) => (text ?? "").slice(0, 10);

function push<T>(map: Map<string, T[]>, key: string, value: T) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/**
 * The entries of every day, keyed by date: events (of the filtered calendar
 * and passing the view filter, on their start day only), then due tasks,
 * then one completed entry with the day's count. The calendar filter never
 * hides tasks.
 */
export function dayEntries(s: EntrySources): Map<string, DayEntry[]> {
  const colorOf = new Map(s.calendars.map((c) => [c.id, c.color || DEFAULT_EVENT_COLOR] as const));
  const events = new Map<string, DayEntry[]>();
  for (const e of s.events) {
    if (s.calendarFilter !== null && e.calendarId !== s.calendarFilter) continue;
    if (!s.eventPasses(e)) continue;
    push(events, dayOf(e.startAt), { kind: "event", id: e.id, title: e.title, color: colorOf.get(e.calendarId) ?? DEFAULT_EVENT_COLOR });
  }
  const due = new Map<string, DayEntry[]>();
  for (const t of s.due) {
    if (t.dueDate && s.taskPasses(t)) push(due, dayOf(t.dueDate), { kind: "task", id: t.id, title: t.title });
  }
  const counts = new Map<string, number>();
  for (const t of s.completed) {
    if (!t.completedAt || !s.taskPasses(t)) continue;
    const day = dayOf(t.completedAt);
    counts.set(day, (counts.get(day) ?? 0) + 1);
  }
  const days = new Set([...events.keys(), ...due.keys(), ...counts.keys()]);
  const out = new Map<string, DayEntry[]>();
  for (const day of days) {
    const count = counts.get(day);
    out.set(day, [...(events.get(day) ?? []), ...(due.get(day) ?? []), ...(count ? [{ kind: "completed", count } as const] : [])]);
  }
  return out;
}

const tasksWord = (count: number) => `${count} task${count === 1 ? "" : "s"}`;

/** The completed entry's tooltip: "2 tasks completed on 2026-02-03". */
export const completedTooltip = (count: number, date: string) => `${tasksWord(count)} completed on ${date}`;

/** The completed item of the day sheet: "1 task completed". */
export const completedSheetLabel = (count: number) => `${tasksWord(count)} completed`;

/** Rows of the grid for a number of cells: cells ÷ 7, rounded, at least 1. */
export const gridRows = (cells: number) => Math.max(1, Math.round(cells / 7));

/**
 * How many entry lines fit a cell of the measured height (0: not measured
 * yet): the room left by the day number and padding, in lines of one entry.
 */
export function entryCap(cellHeight: number, narrow: boolean): number {
  if (!(cellHeight > 0)) return narrow ? 3 : 4;
  const [chrome, slot] = narrow ? [19, 18] : [24, 24];
  return Math.max(1, Math.floor((cellHeight - chrome) / slot));
}

/** The entries a cell shows with `cap` lines, and how many the overflow line counts (0: no overflow line). */
export function visibleEntries<T>(entries: readonly T[], cap: number): { shown: T[]; hidden: number } {
  if (entries.length <= cap) return { shown: [...entries], hidden: 0 };
  const shown = entries.slice(0, Math.max(0, cap - 1));
  return { shown, hidden: entries.length - shown.length };
}
