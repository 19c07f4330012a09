import { useMemo, useState } from "react";
import type { TaskDto } from "../client/types";
import { acceptsDrop } from "./dropChoice";
import { startDrag, useDrag } from "./dragState";
import { thirdZone, type Zone } from "./dropZone";
import { buildTree, flattenTree, type TaskRowEntry } from "./taskTree";
import { TaskRow, type TaskRowProps } from "./TaskRow";

type RowHandlers = Omit<TaskRowProps, "task" | "selected" | "mainTree" | "today" | "coarse" | "dropZone" | "dragHandlers" | "dimmed">;

export interface TaskTreeProps {
  /** The live tasks of one section, or of the tasks without one. */
  tasks: readonly TaskDto[];
  /** Every task of the list, archived ones included. */
  allTasks: readonly TaskDto[];
  passes(task: TaskDto): boolean;
  collapsed: ReadonlySet<string>;
  selectedId: number | null;
  today: string;
  coarse: boolean;
  tagColors(task: TaskDto): string[];
  handlers(entry: TaskRowEntry): RowHandlers;
  onDropOnTask(dragged: TaskDto, target: TaskDto, zone: Zone): void;
}

/** The nested rows of one area, each taking dragged tasks before, after or into it. */
export function TaskTree(props: TaskTreeProps) {
  const { tasks, passes, collapsed } = props;
  const { dragged, setDragged } = useDrag();
  const [over, setOver] = useState<{ id: number; zone: Zone } | null>(null);
  const entries = useMemo(() => flattenTree(buildTree(tasks), { passes, collapsed }), [tasks, passes, collapsed]);
  const draggedTask = dragged?.kind === "task" ? dragged.task : null;

  return (
    <>
      {entries.map((entry) => {
        const task = entry.task;
        const accepts = draggedTask !== null && acceptsDrop(draggedTask, task, props.allTasks);
        return (
          <TaskRow
            key={task.id}
            task={task}
            selected={props.selectedId === task.id}
            mainTree
            depth={entry.depth}
            hasChildren={entry.hasChildren}
            open={entry.open}
            total={entry.total}
            collapsed={collapsed.has(task.uuid)}
            tagColors={props.tagColors(task)}
            today={props.today}
            coarse={props.coarse}
            dimmed={draggedTask?.id === task.id}
            dropZone={over?.id === task.id ? over.zone : null}
            dragHandlers={{
              onDragStart: (e) => {
                e.stopPropagation();
                startDrag(e, task.title);
                setDragged({ kind: "task", task });
              },
              onDragEnd: () => {
                setOver(null);
                setDragged(null);
              },
              onDragOver: (e) => {
                if (!accepts) return;
                e.preventDefault();
                e.stopPropagation();
                e.dataTransfer.dropEffect = "move";
                const box = e.currentTarget.getBoundingClientRect();
                const zone = thirdZone(e.clientY - box.top, box.height);
                if (over?.id !== task.id || over.zone !== zone) setOver({ id: task.id, zone });
              },
              onDragLeave: (e) => {
                if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOver((o) => (o?.id === task.id ? null : o));
              },
              onDrop: (e) => {
                if (!accepts || !draggedTask) return;
                e.preventDefault();
                e.stopPropagation();
                const zone = over?.id === task.id ? over.zone : "before";
                setOver(null);
                setDragged(null);
                props.onDropOnTask(draggedTask, task, zone);
              },
            }}
            {...props.handlers(entry)}
          />
        );
      })}
    </>
  );
}
