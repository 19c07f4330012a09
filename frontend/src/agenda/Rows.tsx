import { BookOpen, FileText } from "lucide-react";
import type { EventDto, SavedPageDto, TaskDto } from "../client/types";
import { DueChip } from "../services/due/DueChip";
import { displayTitle } from "../services/pages/pageTitle";
import { Favicon } from "../reading/Favicon";
import type { ChecklistItem } from "./checklist";
import { CheckRow } from "./CheckRow";
import { eventTime } from "./tasks";
import { TEXTS } from "./texts";

const rowButton = "flex min-w-0 items-center gap-2 rounded-md px-2 py-1 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

export function EventRow({ event, onOpen }: { event: EventDto; onOpen: () => void }) {
  return (
    <button type="button" onClick={onOpen} className={rowButton}>
      <span className="w-14 shrink-0 text-xs tabular-nums text-muted-foreground">{eventTime(event, TEXTS.allDay)}</span>
      <span className="min-w-0 flex-1 truncate">{event.title}</span>
    </button>
  );
}

/** A task: its tick, its title (opening the todo module) and its due chip; a done task's overdue date loses its red. */
export function TaskRow({ task, today, onToggle, onOpen }: { task: TaskDto; today: string; onToggle: () => void; onOpen: () => void }) {
  const due = task.dueDate;
  return (
    <CheckRow
      text={task.title}
      done={task.completed}
      onToggle={onToggle}
      onOpen={onOpen}
      chip={due ? <DueChip due={due} today={today} muted={task.completed && due < today} /> : null}
    />
  );
}

/** A dated checklist item of a note: its tick, its text (opening the note) and its page. */
export function ItemRow({ item, onToggle, onOpen }: { item: ChecklistItem; onToggle: () => void; onOpen: () => void }) {
  return (
    <CheckRow
      text={item.text}
      done={item.checked}
      onToggle={onToggle}
      onOpen={onOpen}
      chip={
        <span className="inline-flex max-w-40 shrink-0 items-center gap-1 truncate rounded-full border px-1.5 py-px text-xs text-muted-foreground">
          <FileText aria-hidden className="size-3 shrink-0" />
          <span className="truncate">{item.pageTitle.trim() || TEXTS.untitled}</span>
        </span>
      }
    />
  );
}

export function SavedPageRow({ page, onOpen }: { page: SavedPageDto; onOpen: () => void }) {
  const hasIcon = page.favicon !== null && page.favicon !== "";
  return (
    <button type="button" onClick={onOpen} className={`${rowButton} ${page.completed ? "text-muted-foreground" : ""}`}>
      {hasIcon ? <Favicon page={page} /> : <BookOpen aria-hidden className={`size-4 shrink-0 text-muted-foreground ${page.completed ? "opacity-50" : ""}`} />}
      <span className="min-w-0 flex-1 truncate">{displayTitle(page)}</span>
    </button>
  );
}
