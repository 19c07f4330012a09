import { useId, useState } from "react";
import type { TaskDto } from "../client/types";
import { ProgressPie } from "../services/progress/ProgressPie";
import { CompleteButton } from "./CompleteButton";
import { TEXT } from "./texts";

export interface SubtaskListProps {
  subtasks: readonly TaskDto[];
  onToggleComplete(task: TaskDto): void;
  onOpen(task: TaskDto): void;
  onAdd(title: string): void;
}

/** The task's subtasks with their progress, each openable, and a field for one more. */
export function SubtaskList({ subtasks, onToggleComplete, onOpen, onAdd }: SubtaskListProps) {
  const headingId = useId();
  const [draft, setDraft] = useState("");
  const done = subtasks.filter((t) => t.completed).length;
  const add = () => {
    const title = draft.trim();
    if (title === "") return;
    onAdd(title);
    setDraft("");
  };
  return (
    <section aria-labelledby={headingId} className="space-y-1.5">
      <div className="flex items-center gap-2">
        <h3 id={headingId} className="text-xs font-medium text-muted-foreground">
          {TEXT.subtasksField}
        </h3>
        {subtasks.length > 0 && (
          <>
            <ProgressPie open={subtasks.length - done} total={subtasks.length} size={14} />
            <span className="text-xs text-muted-foreground tabular-nums">{TEXT.subtaskProgress(done, subtasks.length)}</span>
          </>
        )}
      </div>
      {subtasks.length > 0 && (
        <ul className="space-y-0.5">
          {subtasks.map((t) => (
            <li key={t.id} className="flex items-center gap-2 rounded-md px-1 py-0.5 hover:bg-accent/60">
              <CompleteButton completed={t.completed} onToggle={() => onToggleComplete(t)} />
              <button
                type="button"
                onClick={() => onOpen(t)}
                className={`min-w-0 flex-1 truncate rounded text-left text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${t.completed ? "text-muted-foreground line-through" : ""}`}
              >
                {t.title.trim() === "" ? TEXT.untitled : t.title}
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        type="text"
        value={draft}
        placeholder={TEXT.addSubtask}
        aria-label={TEXT.addSubtask}
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          e.preventDefault();
          add();
        }}
        onBlur={add}
        className="w-full rounded-md border bg-background px-2 py-1 text-sm placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      />
    </section>
  );
}
