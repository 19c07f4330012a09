// What a task dropped on another task's row turns into.

import type { TaskDto } from "../client/types";
import type { Zone } from "./dropZone";
import { appendPosition, neighbourPosition } from "./positions";

export type DropZone = Zone;

export type DropAction =
  | { kind: "moveInto"; taskId: number; parentId: number | null; position: number; thenReorder?: { targetId: number; before: boolean } }
  | { kind: "reorder"; draggedId: number; targetId: number; before: boolean }
  | { kind: "setSection"; taskId: number; sectionId: number | null };

/** Whether `taskId` is `ancestorId` or lies under it through parent links. */
export function isWithin(taskId: number, ancestorId: number, tasks: readonly TaskDto[]): boolean {
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const seen = new Set<number>();
  let at: number | null = taskId;
  while (at !== null && !seen.has(at)) {
    if (at === ancestorId) return true;
    seen.add(at);
    at = byId.get(at)?.parentId ?? null;
  }
  return false;
}

/** Whether a row of `target` takes the dragged task: a live task of its own list, not the row itself or above it. */
export function acceptsDrop(dragged: TaskDto, target: TaskDto, tasks: readonly TaskDto[]): boolean {
  return dragged.archivedAt === null && dragged.listId === target.listId && !isWithin(target.id, dragged.id, tasks);
}

/** Beside a task under a parent: its neighbour position, renumbered afterwards when there was no room. */
function besides(dragged: TaskDto, target: TaskDto, before: boolean, tasks: readonly TaskDto[], parentId: number | null): DropAction {
  const spot = neighbourPosition(tasks, target, before);
  return {
    kind: "moveInto",
    taskId: dragged.id,
    parentId,
    position: spot.position,
    ...(spot.crowded ? { thenReorder: { targetId: target.id, before } } : {}),
  };
}

/** The command for dropping `dragged` on `target`'s row in `zone`. */
export function dropAction(dragged: TaskDto, target: TaskDto, zone: DropZone, tasks: readonly TaskDto[]): DropAction {
  if (zone === "into") {
    return { kind: "moveInto", taskId: dragged.id, parentId: target.id, position: appendPosition(tasks, target.id, target.sectionId) };
  }
  const before = zone === "before";
  if (dragged.parentId === target.parentId && dragged.sectionId === target.sectionId) {
    return { kind: "reorder", draggedId: dragged.id, targetId: target.id, before };
  }
  if (target.parentId === null && target.sectionId === dragged.sectionId) return besides(dragged, target, before, tasks, null);
  if (target.parentId === null) return { kind: "setSection", taskId: dragged.id, sectionId: target.sectionId };
  return besides(dragged, target, before, tasks, target.parentId);
}
