import { useMemo } from "react";
import type { CalyraClient } from "../client/client";
import type { TaskDto } from "../client/types";
import type { DropAction } from "./dropChoice";
import { appendPosition, neighbourPosition } from "./positions";
import type { TaskRowEntry } from "./taskTree";

export interface TaskMoves {
  /** Carries out what a drop on a task chose: a reorder, a new section, or a move under a new parent. */
  runDrop(action: DropAction): void;
  /** The sibling just above in the same parent and section, which an indent moves the task under. */
  previousSibling(entry: TaskRowEntry): TaskDto | null;
  indent(entry: TaskRowEntry): void;
  outdent(entry: TaskRowEntry): void;
}

/** The writes that move a task among the shown list's tasks. */
export function useTaskMoves(client: CalyraClient, tasks: readonly TaskDto[], write: (promise: Promise<unknown>) => void): TaskMoves {
  return useMemo(() => {
    const previousSibling = (entry: TaskRowEntry) => {
      const t = entry.task;
      let best: TaskDto | null = null;
      for (const o of tasks) {
        if (o.archivedAt !== null || o.listId !== t.listId || o.parentId !== entry.parentId || o.sectionId !== t.sectionId) continue;
        if (o.position < t.position && (!best || o.position > best.position)) best = o;
      }
      return best;
    };
    return {
      runDrop: (action) => {
        if (action.kind === "reorder") return write(client.reorderTask(action.draggedId, action.targetId, action.before));
        if (action.kind === "setSection") return write(client.setTaskSection(action.taskId, action.sectionId));
        const { thenReorder } = action;
        // with no room beside the target the position ties with a sibling; the reorder has the native side renumber them
        const moved = client.moveTaskInto(action.taskId, action.parentId, action.position);
        write(thenReorder ? moved.then(() => client.reorderTask(action.taskId, thenReorder.targetId, thenReorder.before)) : moved);
      },
      previousSibling,
      indent: (entry) => {
        const sibling = previousSibling(entry);
        if (sibling) write(client.moveTaskInto(entry.task.id, sibling.id, appendPosition(tasks, sibling.id, sibling.sectionId)));
      },
      outdent: (entry) => {
        const parent = entry.parentId === null ? undefined : tasks.find((t) => t.id === entry.parentId);
        if (!parent) return;
        const spot = neighbourPosition(tasks, parent, false);
        const moved = client.moveTaskInto(entry.task.id, parent.parentId, spot.position);
        write(spot.crowded ? moved.then(() => client.reorderTask(entry.task.id, parent.id, false)) : moved);
      },
    };
  }, [client, tasks, write]);
}
