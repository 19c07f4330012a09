// One check of the due-today notifications: each open task due today is
// announced once that day, from nine o'clock on, and only when opted in.

import { localDate } from "../client/dates";
import type { TaskDto } from "../client/types";

export const OPT_IN_KEY = "ui:todo_notifications";
export const NOTIFIED_PREFIX = "ui:notified:";
export const TOGGLED_EVENT = "qiro:notifications-toggled";
export const CHECK_INTERVAL_MS = 60_000;
export const START_HOUR = 9;
export const NOTIFICATION_TITLE = "Due today";

export interface DueCheckDeps {
  now(): Date;
  storage: Pick<Storage, "getItem" | "setItem" | "removeItem" | "key" | "length">;
  dueInRange(from: string, to: string): Promise<TaskDto[]>;
  notify(title: string, body: string): Promise<void> | void;
  /** True once the watcher has stopped. */
  stopped(): boolean;
}

/** The uuids already announced; anything but a JSON array of texts reads as none, so one bad value cannot silence a day. */
export function readNotified(text: string | null): Set<string> {
  if (text === null) return new Set();
  try {
    const value: unknown = JSON.parse(text);
    if (Array.isArray(value) && value.every((v) => typeof v === "string")) return new Set(value);
  } catch {
    // unreadable: as if nothing was announced yet
  }
  return new Set();
}

/** Runs one check; never rejects. Skips itself before nine and without the opt-in. */
export async function checkDueToday(deps: DueCheckDeps): Promise<void> {
  try {
    const { storage } = deps;
    if (deps.stopped() || storage.getItem(OPT_IN_KEY) !== "1") return;
    const now = deps.now();
    if (now.getHours() < START_HOUR) return;
    const today = localDate(now);
    const key = NOTIFIED_PREFIX + today;
    // from the end down, so removing a key does not shift the ones still to visit
    for (let i = storage.length - 1; i >= 0; i--) {
      const k = storage.key(i);
      if (k !== null && k.startsWith(NOTIFIED_PREFIX) && k !== key) storage.removeItem(k);
    }
    const tasks = await deps.dueInRange(today, today);
    if (deps.stopped()) return;
    const notified = readNotified(storage.getItem(key));
    let added = false;
    for (const task of tasks) {
      if (task.completed || notified.has(task.uuid)) continue;
      notified.add(task.uuid);
      added = true;
      await deps.notify(NOTIFICATION_TITLE, task.title);
    }
    if (added) storage.setItem(key, JSON.stringify([...notified]));
  } catch {
    // a failed read, storage or notification waits for the next check
  }
}
