import { Archive, ChevronDown, ChevronRight, GripVertical, Trash2 } from "lucide-react";
import { useState, type ReactNode } from "react";
import type { SectionDto, TaskDto } from "../client/types";
import { halfZone } from "./dropZone";
import { startDrag, useDrag } from "./dragState";
import { InlineNameField } from "./InlineNameField";
import { TEXT } from "./texts";

interface TaskDropProps {
  listId: number;
  /** A task of this list dropped here. */
  onDropTask(task: TaskDto): void;
}

/** Whether a drag in progress is a task that may land in this list's sections. */
function useTaskDropTarget({ listId, onDropTask }: TaskDropProps) {
  const { dragged, setDragged } = useDrag();
  const [over, setOver] = useState(false);
  const accepts = dragged?.kind === "task" && dragged.task.listId === listId && dragged.task.archivedAt === null;
  return {
    dragging: accepts,
    over,
    handlers: {
      onDragOver: (e: React.DragEvent) => {
        if (!accepts) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = "move";
        if (!over) setOver(true);
      },
      onDragLeave: (e: React.DragEvent) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOver(false);
      },
      onDrop: (e: React.DragEvent) => {
        setOver(false);
        if (!accepts || dragged?.kind !== "task") return;
        e.preventDefault();
        setDragged(null);
        onDropTask(dragged.task);
      },
    },
  };
}

// The header's icons as elements made once: a list of forty sections renders
// every header again on each answer, and an element React has seen before
// is not drawn again.
const EXPAND = <ChevronRight className="size-4" />;
const COLLAPSE = <ChevronDown className="size-4" />;
const GRIP = <GripVertical className="size-3.5" />;
const ARCHIVE = <Archive className="size-3.5" />;
const DELETE = <Trash2 className="size-3.5" />;

const dropHighlight = "bg-primary/5 outline-2 -outline-offset-2 outline-dashed outline-primary/50";

/** The tasks without a section: a drop here takes a task out of its section. */
export function UnsectionedArea({ children, empty, ...drop }: TaskDropProps & { children: ReactNode; empty: boolean }) {
  const target = useTaskDropTarget(drop);
  return (
    <div
      role="list"
      aria-label="Tasks without a section"
      {...target.handlers}
      className={`rounded-md ${empty && target.dragging ? "min-h-9" : ""} ${target.over ? dropHighlight : ""}`}
    >
      {children}
    </div>
  );
}

export interface SectionBlockProps extends TaskDropProps {
  section: SectionDto;
  rowCount: number;
  collapsed: boolean;
  selected: boolean;
  children: ReactNode;
  onToggle(): void;
  onSelect(): void;
  onRename(name: string): void;
  onArchive(): void;
  onDelete(): void;
  onDropSection(dragged: SectionDto, before: boolean): void;
}

/** A section: its header (select, rename, drag, archive, delete) and its task rows. */
export function SectionBlock(props: SectionBlockProps) {
  const { section, rowCount, collapsed, selected } = props;
  const { dragged, setDragged } = useDrag();
  const target = useTaskDropTarget(props);
  const [zone, setZone] = useState<"before" | "after" | null>(null);
  const [renaming, setRenaming] = useState(false);
  const sectionDrag = dragged?.kind === "section" && dragged.section.id !== section.id ? dragged.section : null;

  return (
    <section aria-label={section.name} {...target.handlers} className={`mt-3 rounded-md ${target.over ? dropHighlight : ""}`}>
      <div
        data-section-id={section.id}
        draggable={!renaming}
        onDragStart={(e) => {
          startDrag(e, section.name);
          setDragged({ kind: "section", section });
        }}
        onDragEnd={() => {
          setZone(null);
          setDragged(null);
        }}
        onDragOver={(e) => {
          if (!sectionDrag) return;
          e.preventDefault();
          e.stopPropagation();
          const box = e.currentTarget.getBoundingClientRect();
          const next = halfZone(e.clientY - box.top, box.height);
          if (next !== zone) setZone(next);
        }}
        onDragLeave={() => setZone(null)}
        onDrop={(e) => {
          if (!sectionDrag) return;
          e.preventDefault();
          e.stopPropagation();
          const before = zone !== "after";
          setZone(null);
          setDragged(null);
          props.onDropSection(sectionDrag, before);
        }}
        onClick={(e) => {
          e.stopPropagation();
          props.onSelect();
        }}
        className={`group flex items-center gap-1 rounded-md border-b px-1 py-1 ${selected ? "bg-accent" : ""} ${zone === "before" ? "shadow-[inset_0_2px_0_0_var(--color-primary)]" : zone === "after" ? "shadow-[inset_0_-2px_0_0_var(--color-primary)]" : ""} ${dragged?.kind === "section" && dragged.section.id === section.id ? "opacity-50" : ""}`}
      >
        <button
          type="button"
          aria-label={collapsed ? TEXT.expandSection : TEXT.collapseSection}
          aria-expanded={!collapsed}
          onClick={(e) => {
            e.stopPropagation();
            props.onToggle();
          }}
          className="grid size-6 shrink-0 place-items-center rounded text-muted-foreground hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
        >
          {collapsed ? EXPAND : COLLAPSE}
        </button>
        <span aria-hidden className="cursor-grab text-muted-foreground/60">
          {GRIP}
        </span>
        {renaming ? (
          <InlineNameField name={section.name} label={TEXT.rename} onCommit={props.onRename} onDone={() => setRenaming(false)} />
        ) : (
          <h3
            title={TEXT.renameHint}
            tabIndex={0}
            onDoubleClick={(e) => {
              e.stopPropagation();
              setRenaming(true);
            }}
            onKeyDown={(e) => {
              if (e.key === "F2" || e.key === "Enter") {
                e.preventDefault();
                setRenaming(true);
              }
            }}
            className="min-w-0 truncate rounded text-sm font-semibold focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          >
            {section.name}
          </h3>
        )}
        <span className="text-xs text-muted-foreground tabular-nums">{rowCount}</span>
        <span className="ml-auto flex gap-0.5 opacity-0 group-hover:opacity-100 focus-within:opacity-100 [@media(hover:none)]:opacity-100">
          <IconButton label={TEXT.archiveSection} onClick={props.onArchive}>
            {ARCHIVE}
          </IconButton>
          <IconButton label={TEXT.deleteSection} onClick={props.onDelete} destructive>
            {DELETE}
          </IconButton>
        </span>
      </div>
      {!collapsed && (
        <div role="list" className={target.dragging && rowCount === 0 ? "min-h-9" : ""}>
          {props.children}
        </div>
      )}
    </section>
  );
}

export function IconButton({
  label,
  onClick,
  destructive = false,
  children,
}: {
  label: string;
  onClick(): void;
  destructive?: boolean;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
      className={`rounded p-1 text-muted-foreground hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${destructive ? "hover:text-destructive" : "hover:text-foreground"}`}
    >
      {children}
    </button>
  );
}
