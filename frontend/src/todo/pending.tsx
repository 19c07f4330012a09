// Stand-ins for the shared pieces this screen uses that are still being
// built elsewhere (the view filter). Each keeps the shape the screen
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
