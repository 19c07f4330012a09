import { useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveValue } from "../client/liveQuery";
import type { CalendarDto, EventDto, ListDto, TaskDto } from "../client/types";

// an answer that is not a list counts as a failed read: what is shown stays
const asList = <T,>(answer: T[]): Promise<T[]> => (Array.isArray(answer) ? Promise.resolve(answer) : Promise.reject(new Error("not a list")));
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
 * before stay. An answer is shown unless a later-started read of the same
 * range has already been shown: while changes keep arriving faster than the
 * three reads answer, the grid still fills instead of waiting for a quiet
 * moment.
 */
export function useRangeLists(client: CalyraClient, from: string, to: string): RangeLists {
  const [lists, setLists] = useState<RangeLists>(NO_LISTS);
  useEffect(() => {
    let active = true;
    let started = 0;
    let shown = 0;
    const run = () => {
      const ticket = ++started;
      Promise.all([
        client.listEventsInRange(from, to).then(asList),
        client.listTasksDueInRange(from, to).then(asList),
        client.listTasksCompletedInRange(from, to).then(asList),
      ]).then(
        ([events, due, completed]) => {
          if (!active || ticket < shown) return;
          shown = ticket;
          setLists({ events, due, completed });
        },
        () => {},
      );
    };
    run();
    const unsubscribe = client.subscribe(run);
    return () => {
      active = false;
      unsubscribe();
    };
  }, [client, from, to]);
  return lists;
}
