import { describe, expect, it } from "vitest";
import type { CalendarDto, EventDto, TaskDto } from "../client/types";
import { completedSheetLabel, completedTooltip, dayEntries, entryCap, gridRows, visibleEntries, type EntrySources } from "./entries";

const calendars: CalendarDto[] = [
  { id: 1, uuid: "c1", name: "Work", color: "#ff0000" },
  { id: 2, uuid: "c2", name: "Home", color: null },
];
const event = (id: number, calendarId: number, startAt: string, title = `E${id}`): EventDto => ({
  id, uuid: `e${id}`, calendarId, title, startAt, endAt: startAt, allDay: true, notes: "",
});
const task = (id: number, extra: Partial<TaskDto>): TaskDto => ({
  id, uuid: `t${id}`, listId: 1, title: `T${id}`, completed: false, completedAt: null, dueDate: null,
  position: 0, sectionId: null, archivedAt: null, notes: "", recurrenceRule: null, ...extra,
} as TaskDto);

const sources = (over: Partial<EntrySources> = {}): EntrySources => ({
  events: [event(1, 1, "2026-02-03"), event(2, 2, "2026-02-03 10:00:00"), event(3, 99, "2026-02-04")],
  due: [task(10, { dueDate: "2026-02-03" })],
  completed: [task(11, { completedAt: "2026-02-03 08:00:00" }), task(12, { completedAt: "2026-02-03 18:00:00" }), task(13, { completedAt: "2026-02-05 09:00:00" })],
  calendars,
  calendarFilter: null,
  eventPasses: () => true,
  taskPasses: () => true,
  ...over,
});

describe("dayEntries", () => {
  it("lists events, then due tasks, then the completed count, by date", () => {
    const days = dayEntries(sources());
    expect(days.get("2026-02-03")).toEqual([
      { kind: "event", id: 1, title: "E1", color: "#ff0000" },
      { kind: "event", id: 2, title: "E2", color: "#1a73e8" },
      { kind: "task", id: 10, title: "T10" },
      { kind: "completed", count: 2 },
    ]);
    expect(days.get("2026-02-05")).toEqual([{ kind: "completed", count: 1 }]);
  });

  it.each([
    ["a calendar without colour", 2, "#1a73e8"],
    ["an unknown calendar", 99, "#1a73e8"],
    ["a calendar with colour", 1, "#ff0000"],
  ])("draws the event of %s in %s", (_name, calendarId, color) => {
    const days = dayEntries(sources({ events: [event(5, calendarId, "2026-02-09")] }));
    expect(days.get("2026-02-09")).toEqual([{ kind: "event", id: 5, title: "E5", color }]);
  });

  it("the calendar filter hides other calendars' events and keeps the tasks", () => {
    const days = dayEntries(sources({ calendarFilter: 1 }));
    expect(days.get("2026-02-03")?.map((e) => e.kind)).toEqual(["event", "task", "completed"]);
    expect(days.has("2026-02-04")).toBe(false);
  });

  it("shows an event on its start day only", () => {
    const long = { ...event(7, 1, "2026-02-10"), endAt: "2026-02-12" };
    const days = dayEntries(sources({ events: [long] }));
    expect([...days.keys()].filter((d) => d.startsWith("2026-02-1"))).toEqual(["2026-02-10"]);
  });

  it("the view filter's tests drop events and tasks, also from the count", () => {
    const days = dayEntries(sources({ eventPasses: (e) => e.id !== 1, taskPasses: (t) => t.id === 12 }));
    expect(days.get("2026-02-03")).toEqual([
      { kind: "event", id: 2, title: "E2", color: "#1a73e8" },
      { kind: "completed", count: 1 },
    ]);
    expect(days.has("2026-02-05")).toBe(false);
  });
});

describe("completed texts", () => {
  it.each([
    [1, "1 task completed on 2026-02-03", "1 task completed"],
    [2, "2 tasks completed on 2026-02-03", "2 tasks completed"],
    [0, "0 tasks completed on 2026-02-03", "0 tasks completed"],
  ])("count %i", (count, tooltip, label) => {
    expect(completedTooltip(count, "2026-02-03")).toBe(tooltip);
    expect(completedSheetLabel(count)).toBe(label);
  });
});

describe("entryCap", () => {
  it.each([
    ["unmeasured, narrow", 0, true, 3],
    ["unmeasured, wide", 0, false, 4],
    ["wide, 100 px", 100, false, 3],
    ["narrow, 55 px", 55, true, 2],
    ["wide, 30 px", 30, false, 1],
    ["narrow, 30 px", 30, true, 1],
    ["wide, 120 px", 120, false, 4],
  ])("%s → %i", (_name, h, narrow, cap) => expect(entryCap(h, narrow)).toBe(cap));

  it.each([[42, 6], [35, 5], [3, 1], [0, 1]])("%i cells make %i rows", (cells, rows) => expect(gridRows(cells)).toBe(rows));
});

describe("visibleEntries", () => {
  it.each([
    ["cap 3, 3 entries: all, no overflow", 3, 3, 3, 0],
    ["cap 3, 4 entries: two and +2", 3, 4, 2, 2],
    ["cap 1, 2 entries: none and +2", 1, 2, 0, 2],
    ["cap 4, 7 entries: three and +4", 4, 7, 3, 4],
    ["cap 2, no entries", 2, 0, 0, 0],
  ])("%s", (_name, cap, n, shown, hidden) => {
    const r = visibleEntries(Array.from({ length: n }, (_, i) => i), cap);
    expect(r.shown).toEqual(Array.from({ length: shown }, (_, i) => i));
    expect(r.hidden).toBe(hidden);
  });
});
