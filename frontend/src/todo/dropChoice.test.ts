import { describe, expect, it } from "vitest";
import type { TaskDto } from "../client/types";
import { acceptsDrop, dropAction, type DropAction, type DropZone } from "./dropChoice";
import { task } from "./testData";

// Roots 1 and 2 unsectioned; 3 under 1; 4 a root in section 7; 5 under 4; 6 under 3.
const tasks = [
  task(1, { position: 1000 }),
  task(2, { position: 2000 }),
  task(3, { parentId: 1, position: 1000 }),
  task(4, { sectionId: 7, position: 1000 }),
  task(5, { sectionId: 7, parentId: 4, position: 1000 }),
  task(6, { parentId: 3, position: 1000 }),
];
const byId = (id: number) => tasks.find((t) => t.id === id)!;

describe("dropAction", () => {
  it.each<[string, number, number, DropZone, DropAction]>([
    ["into a task appends under it", 2, 3, "into", { kind: "moveInto", taskId: 2, parentId: 3, position: 2000 }],
    ["beside a sibling reorders", 2, 1, "before", { kind: "reorder", draggedId: 2, targetId: 1, before: true }],
    ["a subtask beside a root of its section", 3, 2, "after", { kind: "moveInto", taskId: 3, parentId: null, position: 3000 }],
    ["beside a root of another section", 2, 4, "before", { kind: "setSection", taskId: 2, sectionId: 7 }],
    ["beside a subtask elsewhere goes under its parent", 2, 3, "before", { kind: "moveInto", taskId: 2, parentId: 1, position: 500 }],
  ])("%s", (_, d, t, zone, action) => {
    expect(dropAction(byId(d), byId(t), zone, tasks)).toEqual(action);
  });

  it("asks for a renumbering when the neighbours leave no room", () => {
    const crowded = [task(1), task(2, { parentId: 1, position: 1000 }), task(3, { parentId: 1, position: 1001 }), task(9)];
    expect(dropAction(crowded[3]!, crowded[1]!, "after", crowded)).toEqual({
      kind: "moveInto",
      taskId: 9,
      parentId: 1,
      position: 1001,
      thenReorder: { targetId: 2, before: false },
    });
  });
});

describe("acceptsDrop", () => {
  it.each<[string, TaskDto, TaskDto, boolean]>([
    ["a sibling", byId(2), byId(1), true],
    ["itself", byId(1), byId(1), false],
    ["its own descendant", byId(1), byId(6), false],
    ["its ancestor", byId(6), byId(1), true],
    ["another list's row", byId(2), task(20, { listId: 2 }), false],
    ["an archived task", task(21, { archivedAt: "2026-01-01" }), byId(1), false],
  ])("%s", (_, dragged, target, accepts) => {
    expect(acceptsDrop(dragged, target, tasks)).toBe(accepts);
  });
});
