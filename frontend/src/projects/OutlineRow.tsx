import { ChevronDown, ChevronRight, Diamond, GripVertical, StickyNote } from "lucide-react";
import type { KeyboardEvent, MouseEvent, PointerEvent } from "react";
import type { DropZone } from "./actions";
import { LEAF_ONLY, type Column } from "./cells";
import type { OutlineRowData } from "./rows";
import type { ProjectItemDto } from "../client/types";
import { TEXTS } from "./texts";
import { ROW_HEIGHT } from "./timeline";

/** The widths of the grid's columns, the outline number first. */
export const COLUMN_CLASS: Record<Column | "wbs", string> = {
  wbs: "w-16",
  name: "w-[20rem]",
  duration: "w-14",
  start: "w-36",
  end: "w-28",
  percent: "w-14",
  preds: "w-24",
};

export const cellId = (uuid: string, column: Column) => `outline-cell-${uuid}-${column}`;

export interface CellEdit {
  uuid: string;
  column: Column;
  text: string;
}

export interface OutlineRowProps {
  row: OutlineRowData<ProjectItemDto>;
  index: number;
  top: number;
  activeColumn: Column | null;
  collapsed: boolean;
  editing: CellEdit | null;
  /** the shown text of each cell */
  texts: Record<Column, string>;
  predsSuggest: string | null;
  drop: { zone: DropZone; ok: boolean } | null;
  onPress(column: Column): void;
  onOpen(column: Column): void;
  onToggle(): void;
  onMenu(event: MouseEvent): void;
  onGrab(event: PointerEvent): void;
  onEditText(text: string): void;
  onEditKey(event: KeyboardEvent<HTMLInputElement>): void;
  onEditBlur(): void;
}

const monthDay = (date: string) => date.slice(5);

/** One row of the outline grid: outline number, name with its marks, and the five value cells. */
export function OutlineRow(props: OutlineRowProps) {
  const { row, index, top, activeColumn, collapsed, editing, texts, predsSuggest, drop } = props;
  const { item, entry, depth, hasChildren } = row;
  const done = !entry.isNa && entry.percent >= 100;
  const tone = entry.isNa ? "text-muted-foreground line-through" : done ? "text-green-600 line-through dark:text-green-500" : "";
  const notesLine = item.notes.trim() === "" ? null : item.notes.trim().split("\n")[0];
  const Chevron = collapsed ? ChevronRight : ChevronDown;

  const cell = (column: Column, content: React.ReactNode, extra = "") => {
    const editable = !(hasChildren && LEAF_ONLY.has(column));
    const isActive = activeColumn === column;
    const open = editing?.uuid === item.uuid && editing.column === column;
    return (
      <div
        role="gridcell"
        id={cellId(item.uuid, column)}
        aria-readonly={editable ? undefined : true}
        aria-selected={isActive || undefined}
        className={`relative flex h-full shrink-0 items-center overflow-hidden whitespace-nowrap border-r border-border/40 ${COLUMN_CLASS[column]} ${extra} ${
          isActive ? "outline-2 -outline-offset-2 outline-ring" : ""
        } ${editable ? "" : "text-muted-foreground"}`}
        onMouseDown={() => props.onPress(column)}
        onDoubleClick={() => editable && props.onOpen(column)}
      >
        {open ? (
          <input
            ref={(el) => {
              if (el && document.activeElement !== el) el.focus({ preventScroll: true });
            }}
            aria-label={`${columnLabel(column)} ${item.name || TEXTS.untitled}`}
            value={editing.text}
            onChange={(e) => props.onEditText(e.target.value)}
            onKeyDown={props.onEditKey}
            onBlur={props.onEditBlur}
            onFocus={(e) => e.currentTarget.setSelectionRange(e.currentTarget.value.length, e.currentTarget.value.length)}
            className="absolute inset-0 size-full bg-background px-2 text-sm outline-2 -outline-offset-2 outline-primary"
          />
        ) : (
          content
        )}
      </div>
    );
  };

  return (
    <div
      role="row"
      aria-rowindex={index + 2}
      aria-selected={activeColumn !== null}
      data-row-uuid={item.uuid}
      className={`absolute inset-x-0 flex border-b border-border/50 text-sm ${activeColumn !== null ? "bg-accent/60" : "bg-background"} ${
        drop?.ok && drop.zone === "into" ? "ring-2 ring-inset ring-primary" : ""
      }`}
      style={{ top, height: ROW_HEIGHT }}
      onContextMenu={props.onMenu}
    >
      {drop?.ok && drop.zone !== "into" && (
        <div className={`pointer-events-none absolute inset-x-0 z-10 h-0.5 bg-primary ${drop.zone === "before" ? "-top-px" : "-bottom-px"}`} />
      )}
      <div
        role="rowheader"
        className={`group flex h-full shrink-0 cursor-grab items-center gap-0.5 border-r border-border/40 pl-0.5 text-xs tabular-nums ${COLUMN_CLASS.wbs} ${
          entry.isNa ? "text-muted-foreground line-through" : done ? "text-green-600 line-through dark:text-green-500" : "text-muted-foreground"
        }`}
        onPointerDown={props.onGrab}
      >
        <GripVertical aria-hidden className="size-3 shrink-0 opacity-0 group-hover:opacity-60" />
        <span className="truncate">{entry.wbs}</span>
      </div>
      {cell(
        "name",
        <span className={`flex min-w-0 flex-1 items-center gap-1.5 pr-2 ${tone}`} style={{ paddingLeft: 8 + 18 * depth }}>
          {hasChildren ? (
            <button
              type="button"
              tabIndex={-1}
              aria-label={collapsed ? TEXTS.expand : TEXTS.collapse}
              aria-expanded={!collapsed}
              className="-ml-1 rounded p-0.5 text-muted-foreground hover:bg-accent"
              onMouseDown={(e) => e.stopPropagation()}
              onClick={(e) => {
                e.stopPropagation();
                props.onToggle();
              }}
            >
              <Chevron className="size-3.5" aria-hidden />
            </button>
          ) : (
            <span className="w-3.5 shrink-0" />
          )}
          {item.isMilestone && !hasChildren && <Diamond aria-label={TEXTS.milestone} className="size-3 shrink-0 fill-current text-primary" />}
          <span className={`truncate ${hasChildren ? "font-semibold" : ""} ${item.name === "" ? "text-muted-foreground italic" : ""}`}>
            {item.name === "" ? TEXTS.untitled : item.name}
          </span>
          {notesLine !== null && (
            <span title={notesLine} className="shrink-0 text-muted-foreground">
              <StickyNote aria-label={TEXTS.hasNotes} className="size-3.5" />
            </span>
          )}
        </span>,
      )}
      {cell("duration", <span className={`px-2 tabular-nums ${tone}`}>{texts.duration}</span>, "justify-end")}
      {cell(
        "start",
        <span className={`flex items-center gap-1 px-2 tabular-nums ${tone}`}>
          {texts.start}
          {predsSuggest !== null && (
            <span title={TEXTS.suggests(predsSuggest)} className="text-xs text-amber-600 no-underline dark:text-amber-400">
              → {monthDay(predsSuggest)}
            </span>
          )}
        </span>,
      )}
      {cell("end", <span className={`px-2 tabular-nums ${tone}`}>{texts.end}</span>)}
      {cell("percent", <span className={`px-2 tabular-nums ${tone}`}>{texts.percent === TEXTS.na ? TEXTS.na : `${texts.percent}%`}</span>, "justify-end")}
      {cell("preds", <span className="truncate px-2 text-xs tabular-nums">{texts.preds}</span>)}
    </div>
  );
}

export function columnLabel(column: Column): string {
  return {
    name: TEXTS.nameHeader,
    duration: TEXTS.daysHeader,
    start: TEXTS.startHeader,
    end: TEXTS.endHeader,
    percent: TEXTS.percentHeader,
    preds: TEXTS.predsHeader,
  }[column];
}
