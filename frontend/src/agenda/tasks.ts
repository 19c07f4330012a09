// What ticking a task in the agenda sends, and which list a task added for
// the day goes to.

import type { EventDto, ListDto, TaskDto } from "../client/types";
import { nextDueDate, parseRule } from "../todo/recurrence";

export type TaskToggle = { kind: "set"; completed: boolean } | { kind: "recurring"; nextDueDate: string };

/** Reopen a done task; complete an open one, with its next occurrence when it repeats by a valid rule. */
export function taskToggle(task: TaskDto, today: string): TaskToggle {
  if (task.completed) return { kind: "set", completed: false };
  const rule = parseRule(task.recurrence);
  if (rule) return { kind: "recurring", nextDueDate: nextDueDate(rule, task.dueDate ?? today, today) };
  return { kind: "set", completed: true };
}

/** The list named exactly "Inbox" of kind "list", else the list with id 1, else the first list of kind "list". */
export function quickAddList(lists: readonly ListDto[]): ListDto | null {
  return (
    lists.find((l) => l.name === "Inbox" && l.kind === "list") ??
    lists.find((l) => l.id === 1) ??
    lists.find((l) => l.kind === "list") ??
    null
  );
}

/** An event's time: "HH:MM" from its start, or "All day" when it is one or its start has no time. */
export function eventTime(event: Pick<EventDto, "startAt" | "allDay">, allDay: string): string {
  const time = event.startAt.slice(11, 16);
  return event.allDay || !/^\d{2}:\d{2}$/.test(time) ? allDay : time;
}
