import { useMemo } from "react";
import type { ListDto, SectionDto, TaskDto } from "../client/types";
import {
  isEmptyFilter,
  listTreePredicate,
  sectionPredicate,
  todoTaskPredicate,
  useEntityTags,
  useViewFilter,
} from "../services/tags";

export interface TodoFilter {
  active: boolean;
  /** The sidebar lists the filter shows (with their ancestors); null without a filter. */
  visibleLists: ((list: ListDto) => boolean) | null;
  taskPasses(task: TaskDto): boolean;
  sectionPasses(section: SectionDto): boolean;
}

/** The window's view filter as this screen applies it to its lists, sections and tasks. */
export function useTodoFilter(lists: readonly ListDto[], sections: readonly SectionDto[]): TodoFilter {
  const { filter } = useViewFilter();
  const links = useEntityTags();
  return useMemo(() => {
    const active = !isEmptyFilter(filter);
    const listPasses = listTreePredicate(lists, links, filter);
    return {
      active,
      visibleLists: active ? (list: ListDto) => listPasses(list.uuid) : null,
      taskPasses: todoTaskPredicate(lists, sections, links, filter),
      sectionPasses: sectionPredicate(lists, sections, links, filter),
    };
  }, [filter, links, lists, sections]);
}
