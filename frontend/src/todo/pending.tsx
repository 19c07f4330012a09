// Stand-ins for the shared pieces this screen uses that are still being
// built elsewhere (view filter, vault membership and section). Each keeps the shape the screen
// needs and is replaced by the shared one when it lands.

import type { ListDto, SectionDto, TaskDto } from "../client/types";

export function FilterButton() {
  return null;
}

/** The view filter's predicates for this screen; all pass while no filter is active. */
export function useTodoFilter(_lists: readonly ListDto[]) {
  return {
    active: false,
    visibleLists: null as ((list: ListDto) => boolean) | null,
    taskPasses: (_task: TaskDto) => true,
    sectionPasses: (_section: SectionDto) => true,
  };
}

/** Ids of the lists that belong to a vault. */
export function useVaultListIds(): ReadonlySet<number> {
  return EMPTY;
}
const EMPTY: ReadonlySet<number> = new Set();

export function VaultSection(_props: { onSelect(list: ListDto): void }) {
  return null;
}
