// The tasks of one section (or of the unsectioned area) as a tree, and the
// flat rows drawn from it.

import type { TaskDto } from "../client/types";
import { TEXT } from "./texts";

export interface TaskNode {
  task: TaskDto;
  children: TaskNode[];
}

export interface TaskRowEntry {
  task: TaskDto;
  depth: number;
  hasChildren: boolean;
  /** The parent in the shown tree, null for a root. */
  parentId: number | null;
  /** Open and total descendants over the unfiltered tree. */
  open: number;
  total: number;
}

const byPosition = (a: TaskNode, b: TaskNode) => a.task.position - b.task.position || a.task.id - b.task.id;

/**
 * The tree of the given live tasks. A parent link counts only to a task
 * among them of the same list and section, and never through a loop; any
 * other task is a root.
 */
export function buildTree(tasks: readonly TaskDto[]): TaskNode[] {
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const linkedParent = (task: TaskDto): number | null => {
    const parent = task.parentId === null ? undefined : byId.get(task.parentId);
    if (!parent || parent.listId !== task.listId || parent.sectionId !== task.sectionId) return null;
    return parent.id;
  };
  // A task whose chain of parents comes back to a visited task is a root.
  const parentOf = new Map<number, number | null>();
  for (const task of tasks) {
    const parent = linkedParent(task);
    // most tasks of a long list are roots: no walk, and no set, for them
    if (parent === null) {
      parentOf.set(task.id, null);
      continue;
    }
    const seen = new Set([task.id]);
    let at: number | null = parent;
    let loops = false;
    while (at !== null) {
      if (seen.has(at)) {
        loops = true;
        break;
      }
      seen.add(at);
      at = linkedParent(byId.get(at)!);
    }
    parentOf.set(task.id, loops ? null : parent);
  }
  const nodes = new Map(tasks.map((t) => [t.id, { task: t, children: [] as TaskNode[] }]));
  const roots: TaskNode[] = [];
  for (const task of tasks) {
    const parent = parentOf.get(task.id)!;
    (parent === null ? roots : nodes.get(parent)!.children).push(nodes.get(task.id)!);
  }
  for (const node of nodes.values()) node.children.sort(byPosition);
  return roots.sort(byPosition);
}

export interface FlattenOptions {
  /** Whether a task passes on its own (view filter, completed shown, recently completed). */
  passes(task: TaskDto): boolean;
  /** Uuids of tasks whose subtasks are hidden. */
  collapsed: ReadonlySet<string>;
}

interface Kept {
  node: TaskNode;
  open: number;
  total: number;
  children: Kept[];
}

function keep(node: TaskNode, passes: (t: TaskDto) => boolean): { kept: Kept | null; open: number; total: number } {
  let open = 0;
  let total = 0;
  const children: Kept[] = [];
  for (const child of node.children) {
    const sub = keep(child, passes);
    total += 1 + sub.total;
    open += (child.task.completed ? 0 : 1) + sub.open;
    if (sub.kept) children.push(sub.kept);
  }
  const stays = children.length > 0 || passes(node.task);
  return { kept: stays ? { node, open, total, children } : null, open, total };
}

/** The shown rows, depth first; a node stays when it passes or a descendant stays. */
export function flattenTree(roots: readonly TaskNode[], options: FlattenOptions): TaskRowEntry[] {
  const rows: TaskRowEntry[] = [];
  const walk = (kept: Kept, depth: number, parentId: number | null) => {
    const task = kept.node.task;
    rows.push({ task, depth, hasChildren: kept.children.length > 0, parentId, open: kept.open, total: kept.total });
    if (options.collapsed.has(task.uuid)) return;
    for (const child of kept.children) walk(child, depth + 1, task.id);
  };
  for (const root of roots) {
    const kept = keep(root, options.passes).kept;
    if (kept) walk(kept, 0, null);
  }
  return rows;
}

/** How many rows `flattenTree` draws for these tasks. */
export function rowCount(tasks: readonly TaskDto[], options: FlattenOptions): number {
  return flattenTree(buildTree(tasks), options).length;
}

/** Whether two answers' copies of a task say the same. */
export const sameTask = (a: TaskDto, b: TaskDto) => {
  if (a === b) return true;
  for (const key of Object.keys(a) as (keyof TaskDto)[]) if (a[key] !== b[key]) return false;
  return true;
};

/** The task and every task reachable from it through parent links (archived ones included). */
export function subtreeIds(taskId: number, tasks: readonly TaskDto[]): number[] {
  const childrenOf = new Map<number, number[]>();
  for (const t of tasks) {
    if (t.parentId === null) continue;
    const list = childrenOf.get(t.parentId) ?? [];
    list.push(t.id);
    childrenOf.set(t.parentId, list);
  }
  const ids: number[] = [];
  const seen = new Set<number>();
  const stack = [taskId];
  while (stack.length > 0) {
    const id = stack.pop()!;
    if (seen.has(id)) continue;
    seen.add(id);
    ids.push(id);
    stack.push(...(childrenOf.get(id) ?? []));
  }
  return ids;
}

/** The delete question for a task with `descendants` subtasks. */
export function deleteTaskMessage(title: string, descendants: number): string {
  const name = title.trim() === "" ? TEXT.untitled : title.trim();
  return descendants === 0 ? TEXT.confirmDeleteTask(name) : TEXT.confirmDeleteTaskTree(name, descendants);
}
