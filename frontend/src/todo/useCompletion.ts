import { useCallback, useEffect, useRef, useState } from "react";
import { todayLocal } from "../client/dates";
import type { TaskDto } from "../client/types";
import { nextDueDate, parseRule } from "./recurrence";
import { subtreeIds } from "./taskTree";

/** How long a just-completed task stays on screen while completed tasks are hidden. */
export const GRACE_MS = 3000;

export interface Completion {
  /** Ids completed here in the last few seconds. */
  recent: ReadonlySet<number>;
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
        write(send.setCompleted(task.id, false));
        return;
      }
      setRecent((current) => new Set([...current, ...ids]));
      const rule = parseRule(task.recurrence);
      const today = todayLocal();
      write(rule ? send.completeRecurring(task.id, nextDueDate(rule, task.dueDate ?? today, today)) : send.setCompleted(task.id, true));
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
    [tasks, send, write],
  );

  return { recent, toggle };
}
