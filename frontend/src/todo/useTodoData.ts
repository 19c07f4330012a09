import { useCallback, useMemo } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveQuery } from "../client/liveQuery";
import type { CountsById, ListDto, SectionDto, TaskCountsDto, TaskDto } from "../client/types";
import { SOURCES } from "./texts";
import { useToday } from "./useToday";
import { asList, asMap } from "../client/answerShape";

const NO_COUNTS: CountsById = {};
const NO_TASK_COUNTS: Record<string, TaskCountsDto> = {};


export interface ListsData {
  /** Null until the first answer. */
  lists: ListDto[] | null;
  openCounts: CountsById;
  taskCounts: Record<string, TaskCountsDto>;
  dueCounts: CountsById;
}

/** Every list with its counts; the due counts are fetched again when the local date changes. */
export function useListsData(client: CalyraClient): ListsData {
  const today = useToday();
  const lists = useLiveQuery<ListDto[] | null>(client, useCallback(() => client.listLists().then(asList), [client]), null, SOURCES.lists);
  const openCounts = useLiveQuery(client, useCallback(() => client.openTaskCounts().then(asMap), [client]), NO_COUNTS, SOURCES.openCounts);
  const taskCounts = useLiveQuery(client, useCallback(() => client.taskCounts().then(asMap), [client]), NO_TASK_COUNTS, SOURCES.taskCounts);
  const dueCounts = useLiveQuery(
    client,
    useCallback(() => client.dueTaskCounts(today).then(asMap), [client, today]),
    NO_COUNTS,
    SOURCES.dueCounts,
  );
  return { lists, openCounts, taskCounts, dueCounts };
}

const NO_TASKS: TaskDto[] = [];
const NO_SECTIONS: SectionDto[] = [];
const NOTHING = { tasks: NO_TASKS, sections: NO_SECTIONS, loaded: true };

/**
 * The selected list's tasks (archived included, sub-lists' too) and sections;
 * nothing is fetched without a list. Answers are kept with the list they
 * belong to, so a list just selected never shows the previous one's tasks.
 */
export function useListContent(
  client: CalyraClient,
  listId: number | null,
): { tasks: TaskDto[]; sections: SectionDto[]; loaded: boolean } {
  const fetchTasks = useMemo(
    () => (listId === null ? null : () => client.listTasksWithArchived(listId).then((rows) => ({ listId, rows: asList(rows) }))),
    [client, listId],
  );
  const fetchSections = useMemo(
    () => (listId === null ? null : () => client.listSections(listId).then((rows) => ({ listId, rows: asList(rows) }))),
    [client, listId],
  );
  const tasks = useLiveQuery(client, fetchTasks, null, SOURCES.tasks);
  const sections = useLiveQuery(client, fetchSections, null, SOURCES.sections);
  if (listId === null) return NOTHING;
  const tasksHere = tasks?.listId === listId;
  const sectionsHere = sections?.listId === listId;
  return {
    tasks: tasksHere ? tasks.rows : NO_TASKS,
    sections: sectionsHere ? sections.rows : NO_SECTIONS,
    loaded: tasksHere && sectionsHere,
  };
}
