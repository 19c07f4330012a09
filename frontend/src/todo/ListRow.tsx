import { ChevronDown, ChevronRight } from "lucide-react";
import { useState } from "react";
import type { ListDto, TaskCountsDto } from "../client/types";
import { DueBadge } from "./DueBadge";
import { listDropZone, type Zone } from "./dropZone";
import { startDrag, useDrag } from "./dragState";
import { InlineNameField } from "./InlineNameField";
import { rowIndent, type SidebarRow } from "./listTree";
import { ContextMenuFrame, MenuItem } from "../services/menus/ContextMenuFrame";
import { useContextMenu } from "../services/menus/useContextMenu";
import { ProgressPie } from "../services/progress/ProgressPie";
import { EntityTagMenu } from "../services/tags";
import { TEXT } from "./texts";

export interface ListRowProps {
  row: SidebarRow;
  selected: boolean;
  collapsed: boolean;
  openCount: number;
  dueCount: number;
  counts: TaskCountsDto | undefined;
  onToggle(): void;
  onSelect(): void;
  onRename(name: string): void;
  onDelete(): void;
  onDropList(dragged: ListDto, zone: Zone): void;
  onDropTask(taskId: number): void;
}

const zoneClass: Record<Zone | "task", string> = {
  before: "shadow-[inset_0_2px_0_0_var(--color-primary)]",
  after: "shadow-[inset_0_-2px_0_0_var(--color-primary)]",
  into: "outline-2 -outline-offset-2 outline-primary",
  task: "outline-2 -outline-offset-2 outline-primary",
};

/** One list or group of the sidebar tree: select, rename, drag and drop, and its menu. */
export function ListRow(props: ListRowProps) {
  const { row, selected, collapsed, openCount, dueCount, counts } = props;
  const { list, depth, hasChildren } = row;
  const isGroup = list.kind === "group";
  const { dragged, setDragged } = useDrag();
  const [zone, setZone] = useState<Zone | "task" | null>(null);
  const [renaming, setRenaming] = useState(false);
  const menu = useContextMenu<null>();
  const [tagsAt, setTagsAt] = useState<{ x: number; y: number } | null>(null);

  const zoneAt = (event: React.DragEvent<HTMLElement>): Zone | "task" | null => {
    if (!dragged) return null;
    if (dragged.kind === "task") return !isGroup && !selected ? "task" : null;
    if (dragged.kind !== "list" || dragged.list.id === list.id) return null;
    const box = event.currentTarget.getBoundingClientRect();
    return listDropZone(dragged.list.kind === "group", list.parentId === null, event.clientY - box.top, box.height);
  };

  const onDragOver = (event: React.DragEvent<HTMLElement>) => {
    const next = zoneAt(event);
    if (next === null) {
      if (zone !== null) setZone(null);
      return;
    }
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    if (next !== zone) setZone(next);
  };

  const onDrop = (event: React.DragEvent<HTMLElement>) => {
    event.preventDefault();
    const at = zoneAt(event) ?? zone;
    setZone(null);
    setDragged(null);
    if (!dragged || at === null) return;
    if (dragged.kind === "task" && at === "task") props.onDropTask(dragged.task.id);
    else if (dragged.kind === "list" && at !== "task") props.onDropList(dragged.list, at);
  };

  const toggle = (
    <button
      type="button"
      aria-label={collapsed ? TEXT.expand : TEXT.collapse}
      tabIndex={hasChildren ? 0 : -1}
      aria-hidden={hasChildren ? undefined : true}
      className={`grid size-5 shrink-0 place-items-center rounded text-muted-foreground hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${hasChildren ? "" : "invisible"}`}
      onClick={(e) => {
        e.stopPropagation();
        props.onToggle();
      }}
    >
      {collapsed ? <ChevronRight className="size-3.5" /> : <ChevronDown className="size-3.5" />}
    </button>
  );

  const renameKey = (e: React.KeyboardEvent) => {
    if (e.key !== "F2") return;
    e.preventDefault();
    setRenaming(true);
  };

  const name = renaming ? (
    <InlineNameField name={list.name} label={TEXT.rename} onCommit={props.onRename} onDone={() => setRenaming(false)} />
  ) : isGroup ? (
    <span
      tabIndex={0}
      className="min-w-0 flex-1 truncate rounded py-1 text-[0.6875rem] font-semibold tracking-wide text-muted-foreground uppercase focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      onDoubleClick={() => setRenaming(true)}
      onKeyDown={renameKey}
    >
      {list.name}
    </span>
  ) : (
    <button
      type="button"
      aria-current={selected ? "true" : undefined}
      className="flex min-w-0 flex-1 items-center gap-1.5 rounded py-1 text-left text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      onClick={props.onSelect}
      onDoubleClick={() => setRenaming(true)}
      onKeyDown={renameKey}
    >
      {counts && counts.total > 0 && <ProgressPie open={counts.open} total={counts.total} size={14} />}
      <span className="min-w-0 flex-1 truncate">{list.name}</span>
      {openCount > 0 && <span className="shrink-0 text-xs text-muted-foreground tabular-nums">{openCount}</span>}
    </button>
  );

  return (
    <>
      <div
        role="listitem"
        data-list-id={list.id}
        draggable={!renaming}
        onContextMenu={(e) => {
          // a menu asked for from the keyboard has no pointer: open it under the row
          const box = e.currentTarget.getBoundingClientRect();
          const fromKeys = e.clientX === 0 && e.clientY === 0;
          menu.openAt(fromKeys ? { clientX: box.left + 16, clientY: box.bottom, preventDefault: () => e.preventDefault() } : e, null);
        }}
        onDragStart={(e) => {
          e.stopPropagation();
          startDrag(e, list.name);
          setDragged({ kind: "list", list });
        }}
        onDragEnd={() => {
          setZone(null);
          setDragged(null);
        }}
        onDragOver={onDragOver}
        onDragLeave={() => setZone(null)}
        onDrop={onDrop}
        style={{ paddingLeft: rowIndent(depth) }}
        className={`mx-1 flex items-center gap-1 rounded-md pr-2 ${isGroup ? "mt-2" : ""} ${selected ? "bg-accent font-medium" : "hover:bg-accent/60"} ${dragged?.kind === "list" && dragged.list.id === list.id ? "opacity-50" : ""} ${zone ? zoneClass[zone] : ""}`}
      >
        {toggle}
        {name}
        <DueBadge count={dueCount} />
      </div>
      {menu.menu && (
        <ContextMenuFrame x={menu.menu.x} y={menu.menu.y} label={list.name} onClose={menu.close}>
          <MenuItem
            onSelect={() => {
              menu.close();
              // after the menu has given the focus back, so the field keeps it
              setTimeout(() => setRenaming(true));
            }}
          >
            {TEXT.rename}
          </MenuItem>
          <MenuItem
            onSelect={() => {
              const at = { x: menu.menu!.x, y: menu.menu!.y };
              menu.close();
              setTagsAt(at);
            }}
          >
            {TEXT.tags}
          </MenuItem>
          <MenuItem
            destructive
            onSelect={() => {
              menu.close();
              props.onDelete();
            }}
          >
            {TEXT.deleteList}
          </MenuItem>
        </ContextMenuFrame>
      )}
      {tagsAt && <EntityTagMenu entityKind="list" entityUuid={list.uuid} anchor={tagsAt} onClose={() => setTagsAt(null)} />}
    </>
  );
}
