import { useId, type ReactNode } from "react";
import type { TaskDto } from "../client/types";
import { TagEditor } from "../services/tags";
import { DueDateField, isDateText } from "./DueDateField";
import { RepeatEditor } from "./RepeatEditor";
import { SidePanel } from "./SidePanel";
import { SubtaskList } from "./SubtaskList";
import { SAVE_DELAY_MS, TEXT } from "./texts";
import { useTimedField } from "./useTimedField";

/** The writes the details panel makes; each returns the command's promise. */
export interface DetailsSend {
  setTitle(taskId: number, title: string): Promise<unknown>;
  setNotes(taskId: number, notes: string): Promise<unknown>;
  setDueDate(taskId: number, date: string | null): Promise<unknown>;
  setRecurrence(taskId: number, recurrence: string | null): Promise<unknown>;
  addSubtask(parentId: number, title: string): Promise<unknown>;
}

export interface TaskDetailsPanelProps {
  task: TaskDto;
  /** All of the list's tasks, archived included. */
  tasks: readonly TaskDto[];
  /** A full-screen overlay instead of a column. */
  overlay: boolean;
  send: DetailsSend;
  /** Reports a failed write; nothing is shown. */
  write(p: Promise<unknown>): void;
  onToggleComplete(task: TaskDto): void;
  onOpen(task: TaskDto): void;
  onClose(): void;
}

/** The open task's details. Each task gets its own editor, so nothing typed for one task reaches another. */
export function TaskDetailsPanel(props: TaskDetailsPanelProps) {
  return (
    <SidePanel title={TEXT.details} closeLabel={TEXT.closeDetails} overlay={props.overlay} onClose={props.onClose}>
      <TaskEditor key={props.task.id} {...props} />
    </SidePanel>
  );
}

const FIELD =
  "w-full rounded-md border bg-background px-2 py-1 text-sm placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

function Field({ label, id, children }: { label: string; id?: string; children: ReactNode }) {
  return (
    <div className="space-y-1.5">
      {id ? (
        <label htmlFor={id} className="block text-xs font-medium text-muted-foreground">
          {label}
        </label>
      ) : (
        <h3 className="text-xs font-medium text-muted-foreground">{label}</h3>
      )}
      {children}
    </div>
  );
}

function TaskEditor({ task, tasks, send, write, onToggleComplete, onOpen }: TaskDetailsPanelProps) {
  const id = task.id;
  const ids = useId();
  const title = useTimedField(task.title, SAVE_DELAY_MS.text, (text) => write(send.setTitle(id, text)));
  const notes = useTimedField(task.notes, SAVE_DELAY_MS.text, (text) => write(send.setNotes(id, text)));
  // a date half typed is not sent; the field keeps it until the record changes
  const due = useTimedField(
    task.dueDate ?? "",
    SAVE_DELAY_MS.dueDate,
    (text) => {
      const date = text.trim();
      if (date === "" || isDateText(date)) write(send.setDueDate(id, date === "" ? null : date));
    },
    true,
  );
  const subtasks = tasks
    .filter((t) => t.parentId === id && t.archivedAt === null)
    .sort((a, b) => a.position - b.position || a.id - b.id);
  // the repeat controls follow the field; while a date is half typed they keep the stored one
  const typed = due.text.trim();
  const dueShown = typed === "" ? null : isDateText(typed) ? typed : task.dueDate;

  return (
    <div className="space-y-4 p-3">
      <Field label={TEXT.titleField} id={`${ids}-title`}>
        <input id={`${ids}-title`} type="text" {...title.inputProps} className={FIELD} />
      </Field>
      <Field label={TEXT.dueDateField} id={`${ids}-due`}>
        <DueDateField id={`${ids}-due`} field={due} />
      </Field>
      <Field label={TEXT.repeatField}>
        <RepeatEditor recurrence={task.recurrence} dueDate={dueShown} onChange={(rule) => write(send.setRecurrence(id, rule))} />
      </Field>
      <SubtaskList
        subtasks={subtasks}
        onToggleComplete={onToggleComplete}
        onOpen={onOpen}
        onAdd={(text) => write(send.addSubtask(id, text))}
      />
      <TagEditor entityKind="task" entityUuid={task.uuid} label={TEXT.tagsField} />
      <Field label={TEXT.notesField} id={`${ids}-notes`}>
        <textarea id={`${ids}-notes`} rows={6} placeholder={TEXT.addNotes} {...notes.inputProps} className={`${FIELD} resize-y`} />
      </Field>
    </div>
  );
}
