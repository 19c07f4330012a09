import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { todayLocal } from "../client/dates";
import type { TaskDto } from "../client/types";
import { nextDueDate, parseRule } from "./recurrence";
import { subtreeIds } from "./taskTree";

/** How long a just-completed task stays on screen while completed tasks are hidden. */
export const GRACE_MS = 3000;

export interface Completion {
  /** Ids completed here in the last few seconds. */
  recent: ReadonlySet<number>;
  /**
   * The tasks given, each one ticked here showing its new state until an
   * answer has it: the tick is painted at once, however long the list's
   * answer takes to come back.
   */
  shown: readonly TaskDto[];
  toggle(task: TaskDto): void;
}

/**
 * Ticking tasks off and on. A completed task and its subtree stay in view
 * for a moment so that the tick does not make the row vanish under the
 * pointer; a repeating task is completed with its next occurrence's date.
 */
export function useCompletion(
  tasks: readonly TaskDto[],
  send: {
    setCompleted(taskId: number, completed: boolean): Promise<unknown>;
    completeRecurring(taskId: number, nextDueDate: string): Promise<unknown>;
  },
  write: (p: Promise<unknown>) => void,
): Completion {
  const [recent, setRecent] = useState<ReadonlySet<number>>(() => new Set());
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());
  // the state each tick asked for; `done` once its write has come back
  const [ticked, setTicked] = useState<ReadonlyMap<number, { completed: boolean; done: boolean }>>(() => new Map());

  // An answer that has a tick's state ends it, and so does the first answer
  // after its write came back: that answer holds the write, whatever it says.
  const [answered, setAnswered] = useState(tasks);
  if (answered !== tasks) {
    setAnswered(tasks);
    if (ticked.size > 0) {
      const byId = new Map(tasks.map((t) => [t.id, t]));
      const left = new Map([...ticked].filter(([id, tick]) => !tick.done && byId.get(id)?.completed !== tick.completed));
      if (left.size !== ticked.size) setTicked(left);
    }
  }
  const shown = useMemo(
    () =>
      ticked.size === 0
        ? tasks
        : tasks.map((t) => {
            const tick = ticked.get(t.id);
            return tick && tick.completed !== t.completed ? { ...t, completed: tick.completed } : t;
          }),
    [tasks, ticked],
  );
  const sendTick = useCallback(
    (taskId: number, completed: boolean, sent: Promise<unknown>) => {
      setTicked((current) => new Map(current).set(taskId, { completed, done: false }));
      const settle = (failed: boolean) =>
        setTicked((current) => {
          const tick = current.get(taskId);
          if (!tick || tick.completed !== completed) return current;
          const next = new Map(current);
          // a write that failed changed nothing: the row goes back at once
          if (failed) next.delete(taskId);
          else next.set(taskId, { completed, done: true });
          return next;
        });
      sent.then(() => settle(false), () => settle(true));
      write(sent);
    },
    [write],
  );

  useEffect(() => {
    const all = timers.current;
    return () => {
      for (const timer of all.values()) clearTimeout(timer);
      all.clear();
    };
  }, []);

  const toggle = useCallback(
    (task: TaskDto) => {
      const ids = subtreeIds(task.id, tasks);
      for (const id of ids) {
        clearTimeout(timers.current.get(id));
        timers.current.delete(id);
      }
      if (task.completed) {
        setRecent((current) => new Set([...current].filter((id) => !ids.includes(id))));
        sendTick(task.id, false, send.setCompleted(task.id, false));
        return;
      }
      setRecent((current) => new Set([...current, ...ids]));
      const rule = parseRule(task.recurrence);
      const today = todayLocal();
      if (rule) {
        // a repeating task comes back open with its next date: nothing to show ahead of the answer
        write(send.completeRecurring(task.id, nextDueDate(rule, task.dueDate ?? today, today)));
      } else {
        sendTick(task.id, true, send.setCompleted(task.id, true));
      }
      for (const id of ids) {
        timers.current.set(
          id,
          setTimeout(() => {
            timers.current.delete(id);
            setRecent((current) => {
              const next = new Set(current);
              next.delete(id);
              return next;
            });
          }, GRACE_MS),
        );
      }
    },
    [tasks, send, write, sendTick],
  );

  return { recent, shown, toggle };
}
