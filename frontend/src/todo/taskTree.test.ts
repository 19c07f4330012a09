import { describe, expect, it } from "vitest";
import type { TaskDto } from "../client/types";
import { buildTree, deleteTaskMessage, flattenTree, subtreeIds } from "./taskTree";
import { task } from "./testData";

const rows = (tasks: TaskDto[], passes: (t: TaskDto) => boolean = () => true, collapsed: string[] = []) =>
  flattenTree(buildTree(tasks), { passes, collapsed: new Set(collapsed) }).map((r) => [r.task.id, r.depth, r.parentId]);

describe("task tree", () => {
  it.each<[string, TaskDto[], (number | null)[][]]>([
    ["a child under its parent", [task(1), task(2, { parentId: 1 })], [[1, 0, null], [2, 1, 1]]],
    ["a parent in another section makes a root", [task(1, { sectionId: 5 }), task(2, { parentId: 1 })], [[1, 0, null], [2, 0, null]]],
    ["a parent in another list makes a root", [task(1, { listId: 2 }), task(2, { parentId: 1 })], [[1, 0, null], [2, 0, null]]],
    ["a missing parent makes a root", [task(2, { parentId: 9 })], [[2, 0, null]]],
    ["a loop makes roots", [task(1, { parentId: 2 }), task(2, { parentId: 1 })], [[1, 0, null], [2, 0, null]]],
    ["a child whose chain reaches a loop is a root", [task(1, { parentId: 2 }), task(2, { parentId: 1 }), task(3, { parentId: 1 })], [[1, 0, null], [2, 0, null], [3, 0, null]]],
    ["order by position, then id", [task(3, { position: 5 }), task(2, { position: 5 }), task(1, { position: 9 })], [[2, 0, null], [3, 0, null], [1, 0, null]]],
  ])("%s", (_, tasks, expected) => {
    expect(rows(tasks)).toEqual(expected);
  });

  it("keeps a completed parent when an open child stays", () => {
    const tasks = [task(1, { completed: true }), task(2, { parentId: 1 }), task(3, { completed: true })];
    expect(rows(tasks, (t) => !t.completed)).toEqual([[1, 0, null], [2, 1, 1]]);
  });

  it("skips the children of a collapsed task but marks it as having them", () => {
    const tasks = [task(1), task(2, { parentId: 1 }), task(3, { parentId: 2 }), task(4)];
    const flat = flattenTree(buildTree(tasks), { passes: () => true, collapsed: new Set(["t1"]) });
    expect(flat.map((r) => [r.task.id, r.hasChildren])).toEqual([[1, true], [4, false]]);
  });

  it("counts descendants over the unfiltered tree", () => {
    const tasks = [task(1), task(2, { parentId: 1, completed: true }), task(3, { parentId: 2 }), task(4, { parentId: 1 })];
    const flat = flattenTree(buildTree(tasks), { passes: (t) => !t.completed || t.id === 2, collapsed: new Set() });
    expect(flat.map((r) => [r.task.id, r.open, r.total])).toEqual([[1, 2, 3], [2, 1, 1], [3, 0, 0], [4, 0, 0]]);
  });

  it("has-children refers to the children that stay", () => {
    const tasks = [task(1), task(2, { parentId: 1, completed: true })];
    const flat = flattenTree(buildTree(tasks), { passes: (t) => !t.completed, collapsed: new Set() });
    expect(flat.map((r) => [r.task.id, r.hasChildren, r.total])).toEqual([[1, false, 1]]);
  });
});

describe("subtreeIds", () => {
  it("takes archived descendants and survives a loop", () => {
    const tasks = [task(1), task(2, { parentId: 1, archivedAt: "2026-01-01" }), task(3, { parentId: 2 }), task(4, { parentId: 4 })];
    expect(subtreeIds(1, tasks).sort()).toEqual([1, 2, 3]);
    expect(subtreeIds(4, tasks)).toEqual([4]);
  });
});

describe("deleteTaskMessage", () => {
  it.each([
    ["Buy milk", 0, 'Delete "Buy milk"? This can\'t be undone.'],
    ["Buy milk", 1, 'Delete "Buy milk" and its 1 subtask? This can\'t be undone.'],
    ["  Trip  ", 2, 'Delete "Trip" and its 2 subtasks? This can\'t be undone.'],
    ["   ", 0, 'Delete "Untitled task"? This can\'t be undone.'],
  ])("%s with %i subtasks", (title, n, text) => {
    expect(deleteTaskMessage(title, n)).toBe(text);
  });
});
