import { describe, expect, it } from "vitest";
import type { SectionDto, TaskDto } from "../client/types";
import type { PaneSelection } from "./selection";
import { composerTarget, headerCounts, narrowAreas, sectionDropChanges, steadyAreas, taskAreas } from "./taskAreas";
import { section, task } from "./testData";

const sections = [section(10, 1), section(11, 1, true), section(20, 2)];

describe("composerTarget", () => {
  const tasks = [task(1, { sectionId: 10 }), task(2, { sectionId: 11 }), task(3), task(4, { listId: 2, sectionId: 20 })];
  it.each<[string, PaneSelection, number | null]>([
    ["nothing selected", null, null],
    ["a selected section", { kind: "section", id: 10 }, 10],
    ["a selected archived section: none", { kind: "section", id: 11 }, null],
    ["a deleted section: none", { kind: "section", id: 99 }, null],
    ["another list's section: none", { kind: "section", id: 20 }, null],
    ["the selected task's section", { kind: "task", id: 1 }, 10],
    ["a task in an archived section: none", { kind: "task", id: 2 }, null],
    ["a task without a section: none", { kind: "task", id: 3 }, null],
    ["a sub-list's task with its own section: none", { kind: "task", id: 4 }, null],
    ["a task no longer there: none", { kind: "task", id: 99 }, null],
  ])("%s", (_name, selection, expected) => expect(composerTarget(selection, tasks, sections, 1)?.id ?? null).toBe(expected));
});

describe("taskAreas", () => {
  const tasks = [
    task(5, { sectionId: 10, position: 1 }),
    task(1),
    task(2, { listId: 2 }),
    task(3, { listId: 2, sectionId: 20 }),
    task(4, { completed: true }),
    task(6, { archivedAt: "x", sectionId: 10 }),
    task(7, { sectionId: 11 }),
  ];
  const ids = (ts: TaskDto[]) => ts.map((t) => t.id);

  it("puts sub-lists' unsectioned tasks in the unsectioned area and hides foreign sections", () => {
    const a = taskAreas(tasks, sections, 1, { showCompleted: true });
    expect(ids(a.unsectioned)).toEqual([1, 2, 4]);
    expect(ids(a.bySection.get(10)!)).toEqual([5]);
    expect(ids(a.bySection.get(11)!)).toEqual([7]);
    expect(a.bySection.has(20)).toBe(false);
    expect(a.sections.map((s) => s.id)).toEqual([10]);
    expect(a.archivedSections.map((s) => s.id)).toEqual([11]);
    expect(ids(a.archived)).toEqual([6]);
  });

  it("hides completed tasks unless shown, and applies the filter", () => {
    const a = taskAreas(tasks, sections, 1, { showCompleted: false, passes: (t) => t.id !== 2 });
    expect(ids(a.unsectioned)).toEqual([1]);
  });
});

describe("narrowAreas", () => {
  const tasks = [
    task(1),
    task(2, { completed: true }),
    task(3, { sectionId: 10, completed: true }),
    task(4, { sectionId: 10, position: 2 }),
    task(5, { sectionId: 10, position: 1, listId: 2 }),
    task(6, { archivedAt: "x", completed: true }),
    task(7, { sectionId: 11 }),
  ];
  const all = taskAreas(tasks, sections, 1, { showCompleted: true });
  const notTwo = (t: TaskDto) => t.id !== 2 && t.id !== 4;
  it.each<[string, { showCompleted: boolean; passes?: (t: TaskDto) => boolean }]>([
    ["completed hidden", { showCompleted: false }],
    ["a filter", { showCompleted: true, passes: notTwo }],
    ["completed hidden and a filter", { showCompleted: false, passes: notTwo }],
    ["everything shown", { showCompleted: true }],
  ])("narrows as splitting again would: %s", (_name, options) => {
    const shows = (t: TaskDto) => (options.showCompleted || !t.completed) && (options.passes?.(t) ?? true);
    expect(narrowAreas(all, shows)).toEqual(taskAreas(tasks, sections, 1, options));
  });

  it("is the areas themselves without a test", () => expect(narrowAreas(all, null)).toBe(all));
});

describe("headerCounts", () => {
  it.each<[string, TaskDto[], SectionDto[], { open: number; total: number }]>([
    ["open and completed", [task(1), task(2, { completed: true })], [], { open: 1, total: 2 }],
    ["archived tasks do not count", [task(1), task(2, { archivedAt: "x" })], [], { open: 1, total: 1 }],
    ["tasks of an archived section do not count", [task(1), task(2, { sectionId: 11 })], sections, { open: 1, total: 1 }],
    ["tasks of a sub-list's section count", [task(1), task(2, { listId: 2, sectionId: 20 })], sections, { open: 2, total: 2 }],
    ["nothing", [], [], { open: 0, total: 0 }],
  ])("%s", (_name, tasks, secs, expected) => expect(headerCounts(tasks, secs, 1)).toEqual(expected));

  it("counts only what the filter lets through", () => {
    expect(headerCounts([task(1), task(2)], [], 1, (t) => t.id === 2)).toEqual({ open: 1, total: 1 });
  });
});

describe("sectionDropChanges", () => {
  it.each<[string, TaskDto | undefined, number | null, boolean]>([
    ["into another section", task(1), 10, true],
    ["out of a section", task(1, { sectionId: 10 }), null, true],
    ["the same section", task(1, { sectionId: 10 }), 10, false],
    ["the unsectioned area, already there", task(1), null, false],
    ["a sub-list's task is refused", task(1, { listId: 2 }), 10, false],
    ["an archived task is refused", task(1, { archivedAt: "x" }), 10, false],
    ["no task", undefined, 10, false],
  ])("%s", (_name, t, sectionId, expected) => expect(sectionDropChanges(t, sectionId, 1)).toBe(expected));
});

describe("steadyAreas", () => {
  const before = [task(1), task(2, { sectionId: 10 }), task(3, { sectionId: 10, position: 1 }), task(4, { sectionId: 12 })];
  const withSections = [section(10, 1), section(12, 1)];
  const areasOf = (tasks: TaskDto[]) => taskAreas(tasks, withSections, 1, { showCompleted: true });
  // each answer parses into new objects: copies that say the same are the same rows
  const copies = () => before.map((t) => ({ ...t }));
  const change = (id: number, over: Partial<TaskDto>) => copies().map((t) => (t.id === id ? { ...t, ...over } : t));
  it.each<[string, TaskDto[], { unsectioned: boolean; s10: boolean; s12: boolean }]>([
    ["an answer that says the same keeps every area", copies(), { unsectioned: true, s10: true, s12: true }],
    ["a ticked task renews only its own area", change(2, { completed: true }), { unsectioned: true, s10: false, s12: true }],
    ["a task moved between sections renews both", change(2, { sectionId: 12 }), { unsectioned: true, s10: false, s12: false }],
    ["a reorder within an area renews it", change(3, { position: -1 }), { unsectioned: true, s10: false, s12: true }],
    ["a task added without a section renews that area", [...copies(), task(9)], { unsectioned: false, s10: true, s12: true }],
  ])("%s", (_name, answer, kept) => {
    const previous = areasOf(before);
    const next = steadyAreas(previous, areasOf(answer));
    expect(next.unsectioned === previous.unsectioned).toBe(kept.unsectioned);
    expect(next.bySection.get(10) === previous.bySection.get(10)).toBe(kept.s10);
    expect(next.bySection.get(12) === previous.bySection.get(12)).toBe(kept.s12);
    // whatever is kept, every area holds what the answer says
    const fresh = areasOf(answer);
    for (const [id, rows] of fresh.bySection) expect(next.bySection.get(id)).toEqual(rows);
    expect(next.unsectioned).toEqual(fresh.unsectioned);
  });

  it("keeps nothing of another list's areas", () => {
    const other = taskAreas([task(1, { listId: 2 })], [], 2, { showCompleted: true });
    const next = steadyAreas(other, taskAreas([task(1)], [], 1, { showCompleted: true }));
    expect(next.unsectioned).not.toBe(other.unsectioned);
    expect(next.unsectioned[0].listId).toBe(1);
  });
});
