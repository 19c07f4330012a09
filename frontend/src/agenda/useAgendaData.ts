import { useCallback, useMemo } from "react";
import { asList } from "../client/answerShape";
import type { CalyraClient } from "../client/client";
import { localDayRangeUtc } from "../client/dates";
import { useLiveQuery, useLiveValue } from "../client/liveQuery";
import type { CalendarDto, EventDto, ListDto, NotePageDto, NotePageTagDto, ReadingListDto, SavedPageDto, TaskDto } from "../client/types";
import { eventPredicate, notePagePredicate, savedPagePredicate, taskPredicate, useEntityTags, useViewFilter } from "../services/tags";
import { checklistItems, splitItems, type ChecklistItem } from "./checklist";
import { addDays } from "./days";

export interface DayData {
  events: EventDto[];
  due: TaskDto[];
  completed: TaskDto[];
  added: TaskDto[];
  overdue: TaskDto[];
  dueItems: ChecklistItem[];
  overdueItems: ChecklistItem[];
  savedAdded: SavedPageDto[];
  savedFinished: SavedPageDto[];
}

interface Reads extends Omit<DayData, "dueItems" | "overdueItems"> {
  items: ChecklistItem[];
  day: string;
  today: string;
}

const EMPTY_READS: Reads = {
  events: [], due: [], completed: [], added: [], overdue: [], items: [], savedAdded: [], savedFinished: [], day: "", today: "",
};

const NONE: never[] = [];
const fetchCalendars = (client: CalyraClient) => client.listCalendars().then(asList<CalendarDto>);
const fetchLists = (client: CalyraClient) => client.listLists().then(asList<ListDto>);
const fetchReadingLists = (client: CalyraClient) => client.listReadingLists().then(asList<ReadingListDto>);
const fetchNotePages = (client: CalyraClient) => client.listNotePages().then(asList<NotePageDto>);
const fetchPageTags = (client: CalyraClient) => client.listNotePageTags().then(asList<NotePageTagDto>);

/** The note pages, read afresh after every change; the day note and the editor's page links use them too. */
export function useNotePageList(client: CalyraClient): NotePageDto[] {
  return useLiveValue<NotePageDto[]>(client, fetchNotePages, NONE);
}

/**
 * Everything the day shows, read together when the day changes and after
 * every change; the answer replaces what is shown only when every read
 * succeeded. Overdue tasks and items are read only when the day is today.
 * The view filter then thins each kind by its own rule.
 */
export function useAgendaData(client: CalyraClient, day: string, today: string, notePages: readonly NotePageDto[]): DayData {
  const fetcher = useCallback(async (): Promise<Reads> => {
    const bounds = localDayRangeUtc(day);
    const isToday = day === today;
    const [events, due, completed, added, overdue, savedAdded, savedFinished, blocks] = await Promise.all([
      client.listEventsInRange(day, `${day}T23:59:59`).then(asList),
      client.listTasksDueInRange(day, day).then(asList),
      client.listTasksCompletedInRange(day, day).then(asList),
      client.listTasksCreatedInRange(bounds.from, bounds.to).then(asList),
      isToday ? client.listTasksDueInRange("0001-01-01", addDays(day, -1)).then(asList) : Promise.resolve(NONE),
      client.listSavedPagesCreatedInRange(bounds.from, bounds.to).then(asList),
      client.listSavedPagesCompletedInRange(day, day).then(asList),
      client.listNoteTodoBlocks().then(asList),
    ]);
    return {
      events, due, completed, added, savedAdded, savedFinished, day, today,
      overdue: overdue.filter((t) => !t.completed),
      items: checklistItems(blocks),
    };
  }, [client, day, today]);
  const reads = useLiveQuery(client, fetcher, EMPTY_READS, "agenda/day");

  const calendars = useLiveValue<CalendarDto[]>(client, fetchCalendars, NONE);
  const lists = useLiveValue<ListDto[]>(client, fetchLists, NONE);
  const readingLists = useLiveValue<ReadingListDto[]>(client, fetchReadingLists, NONE);
  const pageTags = useLiveValue<NotePageTagDto[]>(client, fetchPageTags, NONE);
  const links = useEntityTags();
  const { filter } = useViewFilter();

  return useMemo(() => {
    const eventPasses = eventPredicate(calendars, links, filter);
    const taskPasses = taskPredicate(lists, links, filter);
    const pagePasses = savedPagePredicate(readingLists, links, filter);
    const notePasses = notePagePredicate(notePages, pageTags, filter);
    // the items are split by the day they were read for, so an answer still on its way never shows under the wrong day
    const { due: dueItems, overdue: overdueItems } = splitItems(reads.items.filter((i) => notePasses(i.pageUuid)), reads.day, reads.today);
    return {
      events: reads.events.filter(eventPasses),
      due: reads.due.filter(taskPasses),
      completed: reads.completed.filter(taskPasses),
      added: reads.added.filter(taskPasses),
      overdue: reads.overdue.filter(taskPasses),
      dueItems,
      overdueItems,
      savedAdded: reads.savedAdded.filter(pagePasses),
      savedFinished: reads.savedFinished.filter(pagePasses),
    };
  }, [reads, calendars, lists, readingLists, notePages, pageTags, links, filter]);
}
