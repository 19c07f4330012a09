// Positions the interface picks when it moves a task under a parent. Each
// is an integer strictly between its neighbours, or none when the
// neighbours leave no room.

import type { TaskDto } from "../client/types";

/** A position between `a` (before) and `b` (after), either absent; null when there is no room. */
export function midpoint(a: number | null, b: number | null): number | null {
  if (a === null && b === null) return 1000;
  if (a === null) return b! > 1 ? Math.floor(b! / 2) : null;
  if (b === null) return a + 1000;
  const m = Math.floor((a + b) / 2);
  return a < m && m < b ? m : null;
}

const live = (t: TaskDto) => t.archivedAt === null;

/** After the last of `parentId`'s live children (for null: the live roots of `sectionId`). */
export function appendPosition(tasks: readonly TaskDto[], parentId: number | null, sectionId: number | null): number {
  const siblings = tasks.filter((t) => live(t) && t.parentId === parentId && (parentId !== null || t.sectionId === sectionId));
  return siblings.length === 0 ? 1000 : Math.max(...siblings.map((t) => t.position)) + 1000;
}

/** The live tasks beside `task`: same parent and section, by position then id. */
export function siblingsOf(tasks: readonly TaskDto[], task: TaskDto): TaskDto[] {
  return tasks
    .filter((t) => live(t) && t.parentId === task.parentId && t.sectionId === task.sectionId)
    .sort((a, b) => a.position - b.position || a.id - b.id);
}

export interface Neighbour {
  position: number;
  /** No room was left beside the target: the native side must renumber with a reorder. */
  crowded: boolean;
}

/** A position right before or after `target` among its siblings. */
export function neighbourPosition(tasks: readonly TaskDto[], target: TaskDto, before: boolean): Neighbour {
  const siblings = siblingsOf(tasks, target);
  const at = siblings.findIndex((t) => t.id === target.id);
  const other = before ? siblings[at - 1] : siblings[at + 1];
  const m = before
    ? midpoint(other?.position ?? null, target.position)
    : midpoint(target.position, other?.position ?? null);
  if (m !== null) return { position: m, crowded: false };
  return { position: before ? target.position - 1 : target.position + 1, crowded: true };
}
