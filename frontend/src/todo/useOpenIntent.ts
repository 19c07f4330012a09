import { useEffect, useState } from "react";
import type { ListDto, TaskDto } from "../client/types";
import type { Intent } from "../shell/kit/intents";
import { useIntent } from "../shell/kit/useIntent";
import { INTENTS } from "./texts";

type PendingIntent = { kind: "list"; uuid: string } | { kind: "task"; listId: number; taskId: number | null };

const asId = (value: unknown): number | null => {
  const n = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof n === "number" && Number.isInteger(n) ? n : null;
};

/**
 * What another module or the search asks Todo to open: a list, or a task in
 * its list. The request waits until the lists are in, selects the list, and
 * for a task waits again for that list's tasks before `openTask` shows it.
 * A list or task that is not there drops the request.
 */
export function useOpenIntent(
  lists: readonly ListDto[] | null,
  listId: number | null,
  tasks: readonly TaskDto[],
  selectList: (list: ListDto) => void,
  openTask: (taskId: number) => void,
): void {
  const [pending, setPending] = useState<PendingIntent | null>(null);

  useIntent([INTENTS.openList, INTENTS.openTask], (intent: Intent) => {
    if (intent.kind === INTENTS.openList && typeof intent.uuid === "string") setPending({ kind: "list", uuid: intent.uuid });
    if (intent.kind === INTENTS.openTask) {
      const target = asId(intent.listId);
      if (target !== null) setPending({ kind: "task", listId: target, taskId: asId(intent.taskId) });
    }
  });

  useEffect(() => {
    if (!pending || lists === null) return;
    const selectable = lists.filter((l) => l.kind === "list");
    if (pending.kind === "list") {
      const list = selectable.find((l) => l.uuid === pending.uuid);
      if (list) selectList(list);
      setPending(null);
      return;
    }
    const list = selectable.find((l) => l.id === pending.listId);
    if (list && list.id !== listId) {
      selectList(list);
      return;
    }
    if (pending.taskId === null || !list) {
      setPending(null);
      return;
    }
    if (tasks.some((t) => t.id === pending.taskId)) {
      openTask(pending.taskId);
      setPending(null);
    }
  }, [pending, lists, listId, tasks, selectList, openTask]);
}
