import { ArchiveRestore, Check } from "lucide-react";
import type { TaskDto } from "../client/types";
import { startDrag, useDrag } from "./dragState";
import { TEXT } from "./texts";

export interface TaskRowProps {
  task: TaskDto;
  selected: boolean;
  /** Rows of the main tree can be dragged; archived ones cannot. */
  draggable: boolean;
  onSelect(): void;
  onOpen(): void;
  onToggleComplete(): void;
  /** Given for an archived task: brings it back. */
  onRestore?: () => void;
}

/** A task's line in the list: its completion button and title. */
export function TaskRow({ task, selected, draggable, onSelect, onOpen, onToggleComplete, onRestore }: TaskRowProps) {
  const { dragged, setDragged } = useDrag();
  const title = task.title.trim() === "" ? TEXT.untitled : task.title;
  return (
    <div
      role="listitem"
      tabIndex={0}
      aria-selected={selected}
      data-task-id={task.id}
      draggable={draggable}
      onDragStart={(e) => {
        startDrag(e, task.title);
        setDragged({ kind: "task", task });
      }}
      onDragEnd={() => setDragged(null)}
      onClick={(e) => {
        e.stopPropagation();
        onSelect();
      }}
      onDoubleClick={onOpen}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && e.key === "Enter") onOpen();
      }}
      className={`group flex items-center gap-2 rounded-md px-2 py-1.5 text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${selected ? "bg-accent" : "hover:bg-accent/60"} ${dragged?.kind === "task" && dragged.task.id === task.id ? "opacity-50" : ""}`}
    >
      <button
        type="button"
        aria-label={task.completed ? TEXT.markIncomplete : TEXT.markComplete}
        aria-pressed={task.completed}
        onClick={(e) => {
          e.stopPropagation();
          onToggleComplete();
        }}
        className={`grid size-4 shrink-0 place-items-center rounded-full border focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${task.completed ? "border-primary bg-primary text-primary-foreground" : "border-muted-foreground/60 hover:border-foreground"}`}
      >
        {task.completed && <Check className="size-3" strokeWidth={3} />}
      </button>
      <span className={`min-w-0 flex-1 truncate ${task.completed ? "text-muted-foreground line-through" : ""}`}>{title}</span>
      {onRestore && (
        <button
          type="button"
          aria-label={TEXT.restoreTask}
          title={TEXT.restoreTask}
          onClick={(e) => {
            e.stopPropagation();
            onRestore();
          }}
          className="rounded p-1 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
        >
          <ArchiveRestore className="size-3.5" />
        </button>
      )}
    </div>
  );
}
