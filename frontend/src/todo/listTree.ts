// The sidebar's tree of lists: which lists show, in which order and depth.

import type { ListDto } from "../client/types";
import { splitContainers, type VaultMembership } from "../services/vaults";

export interface SidebarRow {
  list: ListDto;
  depth: number;
  hasChildren: boolean;
}

export interface SidebarTreeInput {
  lists: readonly ListDto[];
  /** Lists kept out of the tree (vault members). */
  hidden?: (list: ListDto) => boolean;
  /** Whether the view filter lets a list through (ancestors of a passing list pass too); null while no filter is active. */
  visible?: ((list: ListDto) => boolean) | null;
  /** Uuids of lists whose children are not walked. */
  collapsed: ReadonlySet<string>;
}

/**
 * The rows of the sidebar, depth-first from the top-level lists in the order
 * the lists came in. A list whose parent is not shown is not shown either, so
 * lists whose parent links loop (none of them reaching the top) never appear,
 * and a walk never visits a list twice.
 */
export function sidebarRows({ lists, hidden, visible = null, collapsed }: SidebarTreeInput): SidebarRow[] {
  const shown = lists.filter((l) => !(hidden?.(l) ?? false) && (visible === null || visible(l)));
  const children = new Map<number | null, ListDto[]>();
  for (const list of shown) {
    const siblings = children.get(list.parentId);
    if (siblings) siblings.push(list);
    else children.set(list.parentId, [list]);
  }
  const rows: SidebarRow[] = [];
  const visited = new Set<number>();
  const walk = (parentId: number | null, depth: number) => {
    for (const list of children.get(parentId) ?? []) {
      if (visited.has(list.id)) continue;
      visited.add(list.id);
      const kids = children.get(list.id) ?? [];
      rows.push({ list, depth, hasChildren: kids.length > 0 });
      if (!collapsed.has(list.uuid)) walk(list.id, depth + 1);
    }
  };
  walk(null, 0);
  return rows;
}

/** The indentation of a sidebar row at `depth`, as CSS. */
export function rowIndent(depth: number): string {
  return `${0.25 + 0.875 * depth}rem`;
}

/**
 * The lists a vault shown in this module holds: all of them leave the tree
 * (`hidden`, by uuid); the vault section lists those whose parent is not
 * itself a member (`tops`), since a vault holds a list with its sub-lists.
 */
export function vaultedLists(
  lists: readonly ListDto[],
  membership: VaultMembership,
  moduleId: string,
): { hidden: ReadonlySet<string>; tops: ListDto[] } {
  const { vaulted } = splitContainers(lists, membership, moduleId);
  const uuidOf = new Map(lists.map((l) => [l.id, l.uuid]));
  const tops = vaulted.filter((l) => {
    const parent = l.parentId === null ? undefined : uuidOf.get(l.parentId);
    return parent === undefined || !membership.vaultOf.has(parent);
  });
  return { hidden: new Set(vaulted.map((l) => l.uuid)), tops };
}
