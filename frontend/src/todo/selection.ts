// Which list a pane shows.

import type { ListDto } from "../client/types";

/**
 * The list of kind "list" whose uuid is stored, else the first list of that
 * kind in the order given, else null. Groups are never selected.
 */
export function resolveSelectedList(lists: readonly ListDto[], storedUuid: string | null): ListDto | null {
  const selectable = lists.filter((l) => l.kind === "list");
  return selectable.find((l) => l.uuid === storedUuid) ?? selectable[0] ?? null;
}

/** What is selected inside the task pane: one task or one section. */
export type PaneSelection = { kind: "task"; id: number } | { kind: "section"; id: number } | null;
