// How the selected list's tasks split into the unsectioned area, the
// sections, the archived area and the archived sections, and the counts of
// the header line.

import type { SectionDto, TaskDto } from "../client/types";
import type { PaneSelection } from "./selection";
import { sameTask } from "./taskTree";

const byPosition = (a: { position: number; id: number }, b: { position: number; id: number }) =>
  a.position - b.position || a.id - b.id;

export interface TaskAreas {
  /** Live tasks without a section (sub-lists' ones included). */
  unsectioned: TaskDto[];
  /** Live tasks of each live section of the list, by section id. */
  bySection: Map<number, TaskDto[]>;
  /** Sections of the list, unarchived ones in their order. */
  sections: SectionDto[];
  archivedSections: SectionDto[];
  /** Archived tasks of the list (and its sub-lists), by position. */
  archived: TaskDto[];
}

export interface AreaOptions {
  showCompleted: boolean;
  /** Whether the view filter lets a task through. */
  passes?: (task: TaskDto) => boolean;
}

/**
 * Splits the tasks. A task whose section is not one of the list's sections
 * (a sub-list's section) shows nowhere, though it still counts in the header.
 */
export function taskAreas(tasks: readonly TaskDto[], sections: readonly SectionDto[], listId: number, options: AreaOptions): TaskAreas {
  const own = sections.filter((s) => s.listId === listId);
  const bySection = new Map<number, TaskDto[]>(own.map((s) => [s.id, []]));
  const unsectioned: TaskDto[] = [];
  const archived: TaskDto[] = [];
  const shows = (t: TaskDto) => (options.showCompleted || !t.completed) && (options.passes?.(t) ?? true);
  for (const task of [...tasks].sort(byPosition)) {
    if (task.archivedAt !== null) {
      archived.push(task);
      continue;
    }
    if (!shows(task)) continue;
    if (task.sectionId === null) unsectioned.push(task);
    else bySection.get(task.sectionId)?.push(task);
  }
  return {
    unsectioned,
    bySection,
    sections: own.filter((s) => s.archivedAt === null),
    archivedSections: own.filter((s) => s.archivedAt !== null),
    archived,
  };
}

/**
 * `all` (areas of every live task, as `taskAreas` with completed tasks
 * shown and no filter) narrowed to the tasks `shows` lets through: the same
 * as splitting again with that test, without sorting the whole list again.
 * Without a test the areas are `all` itself.
 */
export function narrowAreas(all: TaskAreas, shows: ((task: TaskDto) => boolean) | null): TaskAreas {
  if (!shows) return all;
  return {
    ...all,
    unsectioned: all.unsectioned.filter(shows),
    bySection: new Map([...all.bySection].map(([id, rows]) => [id, rows.filter(shows)])),
  };
}

const sameRows = (a: readonly TaskDto[], b: readonly TaskDto[]) => a.length === b.length && a.every((t, i) => sameTask(t, b[i]));

/**
 * `next` with each area's array of `previous` kept where that area's tasks
 * say the same, in the same order: a tree built from an area it already had
 * is not built again.
 */
export function steadyAreas(previous: TaskAreas | null, next: TaskAreas): TaskAreas {
  if (!previous) return next;
  const steady = (before: TaskDto[] | undefined, now: TaskDto[]) => (before && before !== now && sameRows(before, now) ? before : now);
  return {
    ...next,
    unsectioned: steady(previous.unsectioned, next.unsectioned),
    bySection: new Map([...next.bySection].map(([id, rows]) => [id, steady(previous.bySection.get(id), rows)])),
  };
}

/**
 * The header's counts: unarchived tasks that are not in an archived section
 * of this list and that the view filter lets through; open ones are not
 * completed.
 */
export function headerCounts(
  tasks: readonly TaskDto[],
  sections: readonly SectionDto[],
  listId: number,
  passes: (task: TaskDto) => boolean = () => true,
): { open: number; total: number } {
  const archivedSections = new Set(sections.filter((s) => s.listId === listId && s.archivedAt !== null).map((s) => s.id));
  let open = 0;
  let total = 0;
  for (const task of tasks) {
    if (task.archivedAt !== null) continue;
    if (task.sectionId !== null && archivedSections.has(task.sectionId)) continue;
    if (!passes(task)) continue;
    total++;
    if (!task.completed) open++;
  }
  return { open, total };
}

/**
 * The section a new task goes into: the selected section, else the selected
 * task's section, used only when it is a live, unarchived section of this list.
 */
export function composerTarget(
  selection: PaneSelection,
  tasks: readonly TaskDto[],
  sections: readonly SectionDto[],
  listId: number,
): SectionDto | null {
  let sectionId: number | null = null;
  if (selection?.kind === "section") sectionId = selection.id;
  else if (selection?.kind === "task") sectionId = tasks.find((t) => t.id === selection.id)?.sectionId ?? null;
  if (sectionId === null) return null;
  return sections.find((s) => s.id === sectionId && s.listId === listId && s.archivedAt === null) ?? null;
}

/**
 * Whether a task dropped on a section (null: the unsectioned area) changes
 * anything. Only the list's own tasks move: another list's task cannot take
 * this list's section, and its drop does nothing.
 */
export function sectionDropChanges(task: TaskDto | undefined, sectionId: number | null, listId: number): boolean {
  return task !== undefined && task.archivedAt === null && task.listId === listId && task.sectionId !== sectionId;
}
