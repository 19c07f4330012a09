// The rows the outline grid shows: every item in outline order, less the
// children of collapsed rows and the items the tag filter hides.
import type { ScheduleItem, ScheduleRow } from "./schedule";

export interface OutlineRowData<T extends ScheduleItem = ScheduleItem> extends ScheduleRow<T> {
  /** The row's parent in the outline (null at the top). */
  parentUuid: string | null;
}

/**
 * `rows` are in outline order with their depths (as `scheduleRows` gives
 * them); a row is left out when an ancestor is collapsed or `passes` says no.
 */
export function visibleRows<T extends ScheduleItem>(
  rows: readonly ScheduleRow<T>[],
  collapsed: ReadonlySet<string>,
  passes: (uuid: string) => boolean = () => true,
): OutlineRowData<T>[] {
  const out: OutlineRowData<T>[] = [];
  const path: string[] = [];
  let hiddenBelow: number | null = null;
  for (const row of rows) {
    path.length = row.depth;
    const parentUuid = row.depth > 0 ? (path[row.depth - 1] ?? null) : null;
    path.push(row.item.uuid);
    if (hiddenBelow !== null && row.depth > hiddenBelow) continue;
    hiddenBelow = null;
    if (!passes(row.item.uuid)) continue;
    out.push({ ...row, parentUuid });
    if (row.hasChildren && collapsed.has(row.item.uuid)) hiddenBelow = row.depth;
  }
  return out;
}

/** The uuids of an item and everything under it. */
export function subtreeOf(items: readonly ScheduleItem[], rootUuid: string): Set<string> {
  const children = new Map<string, string[]>();
  for (const i of items) {
    if (i.parentUuid === null) continue;
    const list = children.get(i.parentUuid);
    if (list) list.push(i.uuid);
    else children.set(i.parentUuid, [i.uuid]);
  }
  const out = new Set<string>();
  const stack = [rootUuid];
  while (stack.length > 0) {
    const u = stack.pop()!;
    if (out.has(u)) continue;
    out.add(u);
    stack.push(...(children.get(u) ?? []));
  }
  return out;
}

/** The collapsed set stored for a project: a JSON array of uuids; anything else reads as empty. */
export function readCollapsed(text: string | null): Set<string> {
  if (text === null) return new Set();
  try {
    const value: unknown = JSON.parse(text);
    return new Set(Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);
  } catch {
    return new Set();
  }
}
