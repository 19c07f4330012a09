import { useCallback } from "react";
import { asList } from "../client/answerShape";
import type { CalyraClient } from "../client/client";
import { useLiveQuery, useLiveValue } from "../client/liveQuery";
import type { CalendarDto, EventDto, ListDto, TaskDto } from "../client/types";

const fetchCalendars = (client: CalyraClient) => client.listCalendars().then(asList);
const fetchLists = (client: CalyraClient) => client.listLists().then(asList);
const NONE: never[] = [];

/** Every readable calendar in the order the native side gives, null until the first answer; kept as it was when a read fails. */
export function useCalendars(client: CalyraClient): CalendarDto[] | null {
  return useLiveValue<CalendarDto[] | null>(client, fetchCalendars, null);
}

/** The todo lists, for the tags a task takes from its list and the lists above it. */
export function useTaskLists(client: CalyraClient): ListDto[] {
  return useLiveValue<ListDto[]>(client, fetchLists, NONE);
}

export interface RangeLists {
  events: EventDto[];
  due: TaskDto[];
  completed: TaskDto[];
}

const NO_LISTS: RangeLists = { events: [], due: [], completed: [] };

/**
 * The events, due tasks and completed tasks of a date range, read together
 * whenever the range changes and after every change. Until the new range's
 * answer arrives, and when any of the three reads fails, the lists shown
 * before stay.
 */
export function useRangeLists(client: CalyraClient, from: string, to: string): RangeLists {
  const fetcher = useCallback(
    async (): Promise<RangeLists> => {
      const [events, due, completed] = await Promise.all([
        client.listEventsInRange(from, to).then(asList),
        client.listTasksDueInRange(from, to).then(asList),
        client.listTasksCompletedInRange(from, to).then(asList),
      ]);
      return { events, due, completed };
    },
    [client, from, to],
  );
  return useLiveQuery(client, fetcher, NO_LISTS, "calendar/range");
}
