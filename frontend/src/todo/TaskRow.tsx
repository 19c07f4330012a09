import { Archive, ArchiveRestore, ChevronDown, ChevronRight, GripVertical, Pencil, Repeat, StickyNote, Trash2 } from "lucide-react";
import { useState } from "react";
import type { TaskDto } from "../client/types";
import { DueChip } from "../services/due/DueChip";
import { ProgressPie } from "../services/progress/ProgressPie";
import { SwipeRow } from "../services/swipe/SwipeRow";
import { TagDot } from "../services/tags";
import type { Zone } from "./dropZone";
import { CompleteButton } from "./CompleteButton";
import { InlineNameField } from "./InlineNameField";
import { IconButton } from "./SectionBlock";
import { TEXT } from "./texts";

export interface TaskRowProps {
  task: TaskDto;
  selected: boolean;
  /** Rows of the main tree nest, drag and collapse; archived rows are flat. */
  mainTree: boolean;
  depth?: number;
  hasChildren?: boolean;
  open?: number;
  total?: number;
  collapsed?: boolean;
  /** Colours of the task's tags, in order. */
  tagColors?: readonly string[];
  today: string;
  coarse: boolean;
  /** The drop zone drawn on this row while a task is dragged over it. */
  dropZone?: Zone | null;
  dragHandlers?: Partial<Pick<React.HTMLAttributes<HTMLDivElement>, "onDragStart" | "onDragEnd" | "onDragOver" | "onDragLeave" | "onDrop">>;
  dimmed?: boolean;
  onSelect(): void;
  onOpen(): void;
  onToggleComplete(): void;
  onToggleCollapse?: () => void;
  onRename(title: string): void;
  onArchive(): void;
  onDelete(): void;
  onIndent?: () => void;
  onOutdent?: () => void;
  onContextMenu?: (x: number, y: number) => void;
}

const zoneMark: Record<Zone, string> = {
  before: "shadow-[inset_0_2px_0_0_var(--color-primary)]",
  after: "shadow-[inset_0_-2px_0_0_var(--color-primary)]",
  into: "outline-2 -outline-offset-2 outline-primary",
};

/** A task's line: nesting controls, completion, title, markers and its actions. */
export function TaskRow(props: TaskRowProps) {
  const { task, selected, mainTree, depth = 0, hasChildren = false, coarse } = props;
  const [renaming, setRenaming] = useState(false);
  const title = task.title.trim() === "" ? TEXT.untitled : task.title;
  const archived = task.archivedAt !== null;
  const canDrag = mainTree && !coarse && !renaming && !archived;
  const firstNoteLine = task.notes.split("\n").find((l) => l.trim() !== "") ?? "";

  const row = (
    <div
      role="listitem"
      tabIndex={0}
      aria-selected={selected}
      data-task-id={task.id}
      draggable={canDrag}
      {...(canDrag ? props.dragHandlers : {})}
      onDragOver={mainTree && !archived ? props.dragHandlers?.onDragOver : undefined}
      onDragLeave={mainTree && !archived ? props.dragHandlers?.onDragLeave : undefined}
      onDrop={mainTree && !archived ? props.dragHandlers?.onDrop : undefined}
      onClick={(e) => {
        e.stopPropagation();
        props.onSelect();
        if (coarse) props.onOpen();
      }}
      onDoubleClick={(e) => {
        e.stopPropagation();
        props.onOpen();
      }}
      onContextMenu={
        props.onContextMenu
          ? (e) => {
              e.preventDefault();
              e.stopPropagation();
              props.onContextMenu!(e.clientX, e.clientY);
            }
          : undefined
      }
      onKeyDown={(e) => {
        if (e.target !== e.currentTarget || renaming) return;
        if (e.key === "Enter") props.onOpen();
        const mod = e.ctrlKey || e.metaKey;
        if (!mainTree || archived) return;
        if ((e.key === "Tab" && e.shiftKey) || (mod && e.key === "[")) {
          e.preventDefault();
          props.onOutdent?.();
        } else if ((e.key === "Tab" && !e.shiftKey) || (mod && !e.shiftKey && e.key === "]")) {
          e.preventDefault();
          props.onIndent?.();
        }
      }}
      style={mainTree && depth > 0 ? { paddingLeft: `calc(${depth * 1.125}rem + 0.5rem)` } : undefined}
      className={`group flex items-center gap-1.5 rounded-md bg-background px-2 py-1.5 text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${selected ? "bg-accent" : "hover:bg-accent/60"} ${props.dimmed ? "opacity-50" : ""} ${props.dropZone ? zoneMark[props.dropZone] : ""}`}
    >
      {canDrag && (
        <span aria-label={TEXT.dragTask} className="cursor-grab text-muted-foreground/50 [@media(hover:none)]:hidden">
          <GripVertical className="size-3.5" />
        </span>
      )}
      {mainTree && !archived && (
        <button
          type="button"
          aria-label={props.collapsed ? TEXT.expandSubtasks : TEXT.collapseSubtasks}
          aria-expanded={!props.collapsed}
          tabIndex={hasChildren ? 0 : -1}
          onClick={(e) => {
            e.stopPropagation();
            props.onToggleCollapse?.();
          }}
          className={`grid size-4 shrink-0 place-items-center rounded text-muted-foreground hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${hasChildren ? "" : "invisible"}`}
        >
          {props.collapsed ? <ChevronRight className="size-3.5" /> : <ChevronDown className="size-3.5" />}
        </button>
      )}
      {mainTree &&
        !archived &&
        (hasChildren && (props.total ?? 0) > 0 ? (
          <ProgressPie open={props.open ?? 0} total={props.total ?? 0} size={12} className="shrink-0" />
        ) : (
          // keeps the tick buttons of one depth in a column
          <span aria-hidden className="size-3 shrink-0" />
        ))}
      <CompleteButton completed={task.completed} onToggle={props.onToggleComplete} />
      {renaming ? (
        <InlineNameField name={task.title} label={TEXT.renameTask} onCommit={props.onRename} onDone={() => setRenaming(false)} />
      ) : (
        <span className={`min-w-0 flex-1 truncate ${task.completed ? "text-muted-foreground line-through" : ""}`}>{title}</span>
      )}
      {!renaming && (
        <>
          {mainTree && !archived && props.tagColors && props.tagColors.length > 0 && (
            <span role="img" aria-label={TEXT.tagDots} className="flex shrink-0 gap-0.5">
              {props.tagColors.map((c, i) => (
                <TagDot key={i} color={c} />
              ))}
            </span>
          )}
          {task.notes.trim() !== "" && (
            <span role="img" aria-label={TEXT.hasNotes} title={firstNoteLine} className="shrink-0 text-muted-foreground">
              <StickyNote className="size-3.5" />
            </span>
          )}
          {task.recurrence !== null && (
            <span role="img" aria-label={TEXT.repeats} title={TEXT.repeats} className="shrink-0 text-muted-foreground">
              <Repeat className="size-3.5" />
            </span>
          )}
          {task.dueDate && <DueChip due={task.dueDate} today={props.today} muted={task.completed || archived} />}
        </>
      )}
      <span className="ml-auto flex shrink-0 gap-0.5 opacity-0 group-hover:opacity-100 focus-within:opacity-100 [@media(hover:none)]:hidden">
        {!renaming && (
          <IconButton label={TEXT.renameTask} onClick={() => setRenaming(true)}>
            <Pencil className="size-3.5" />
          </IconButton>
        )}
        <IconButton label={archived ? TEXT.restoreTask : TEXT.archiveTask} onClick={props.onArchive}>
          {archived ? <ArchiveRestore className="size-3.5" /> : <Archive className="size-3.5" />}
        </IconButton>
        <IconButton label={TEXT.deleteTask} onClick={props.onDelete} destructive>
          <Trash2 className="size-3.5" />
        </IconButton>
      </span>
    </div>
  );

  return (
    <SwipeRow
      disabled={!coarse}
      primaryKey="archive"
      actions={[
        { key: "delete", label: TEXT.swipeDelete, icon: <Trash2 className="size-4" />, tone: "destructive", run: props.onDelete },
        {
          key: "archive",
          label: archived ? TEXT.swipeRestore : TEXT.swipeArchive,
          icon: archived ? <ArchiveRestore className="size-4" /> : <Archive className="size-4" />,
          run: props.onArchive,
        },
      ]}
    >
      {row}
    </SwipeRow>
  );
}
