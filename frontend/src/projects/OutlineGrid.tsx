import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { ProjectDetailDto, ProjectItemDto } from "../client/types";
import { ContextMenuFrame, MenuItem } from "../services/menus/ContextMenuFrame";
import { EntityTagMenu } from "../services/tags";
import { cutSnapshot, type DropZone, type OutlineActions } from "./actions";
import { COLUMNS, LEAF_ONLY, type Column } from "./cells";
import { cellId, COLUMN_CLASS, columnLabel, OutlineRow, type CellEdit } from "./OutlineRow";
import type { OutlineRowData } from "./rows";
import { dayNumber, predecessorText, todayText, type Schedule } from "./schedule";
import { TEXTS } from "./texts";
import { Timeline } from "./Timeline";
import { HEADER_HEIGHT, ROW_HEIGHT, type Zoom } from "./timeline";

/** Rows drawn beyond the visible ones on each side, so a quick scroll shows no gap. */
const OVERSCAN = 10;
/** How far the pointer moves before a press on a row's number becomes a drag. */
const DRAG_START = 4;
/** How long typing waits for a new row before going back to the grid. */
const NEW_ROW_WAIT_MS = 5000;
/** The least width of timeline worth keeping beside an outline that stays in place. */
const MIN_TIMELINE_WIDTH = 240;
/** How long a Ctrl+V waits for the browser's paste event before reading the clipboard itself. */
const PASTE_WAIT_MS = 80;

export interface ActiveCell {
  uuid: string | null;
  column: Column;
}

export interface OutlineGridProps {
  rows: OutlineRowData<ProjectItemDto>[];
  detail: ProjectDetailDto;
  schedule: Schedule;
  actions: OutlineActions;
  collapsed: ReadonlySet<string>;
  onToggle(uuid: string): void;
  active: ActiveCell;
  onActive(active: ActiveCell): void;
  gantt: boolean;
  zoom: Zoom;
  narrow: boolean;
}

type Menu = { x: number; y: number; uuid: string; tags?: boolean };
type Drag = { uuid: string; x: number; y: number; moving: boolean; over: { uuid: string; zone: DropZone; ok: boolean } | null };

/** The text a cell shows (and starts from when opened). */
function shownTexts(row: OutlineRowData<ProjectItemDto>, detail: ProjectDetailDto, schedule: Schedule): Record<Column, string> {
  const { item, entry } = row;
  return {
    name: item.name,
    duration: entry.durationDays === null ? "" : String(entry.durationDays),
    start: entry.start ?? "",
    end: entry.end ?? "",
    percent: entry.isNa ? TEXTS.na : String(entry.percent),
    preds: predecessorText(item.uuid, detail.links, schedule),
  };
}

const printable = (e: KeyboardEvent) => e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey;

/**
 * The keyboard-driven outline of one project beside its timeline: rows are
 * selected, opened for typing, indented, moved by dragging their number,
 * copied and pasted, and changed from a menu at the pointer.
 */
export function OutlineGrid(props: OutlineGridProps) {
  const { rows, detail, schedule, actions, collapsed, active, onActive, gantt, zoom, narrow } = props;
  const grid = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const [editing, setEditing] = useState<CellEdit | null>(null);
  const editDone = useRef(false);
  const [pendingOpen, setPendingOpen] = useState<string | null>(null);
  // what is typed while a new row is on its way goes into its name, not into the row before it
  const typedAhead = useRef("");
  const [menu, setMenu] = useState<Menu | null>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const remembered = useRef<string | null>(null);
  const pasteSeen = useRef(false);

  const index = useMemo(() => new Map(rows.map((r, i) => [r.item.uuid, i])), [rows]);
  const activeIndex = active.uuid === null ? -1 : (index.get(active.uuid) ?? -1);
  const activeRow = activeIndex >= 0 ? rows[activeIndex] : null;
  const today = dayNumber(todayText()) ?? 0;

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    paddingStart: HEADER_HEIGHT,
    overscan: OVERSCAN,
    initialRect: { width: 1280, height: 800 },
  });
  const visible = virtualizer.getVirtualItems();
  const rowWindow = visible.length > 0 ? { from: visible[0].index, to: visible[visible.length - 1].index + 1 } : { from: 0, to: 0 };

  // The outline stays in place while the timeline scrolls under it only when
  // the pane has room for both; otherwise everything scrolls sideways together.
  const [roomy, setRoomy] = useState(!narrow);
  useEffect(() => {
    const box = scroller.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    const fit = () => setRoomy(box.clientWidth >= (grid.current?.offsetWidth ?? 0) + MIN_TIMELINE_WIDTH);
    const observer = new ResizeObserver(fit);
    observer.observe(box);
    fit();
    return () => observer.disconnect();
  }, []);

  const focusGrid = () => grid.current?.focus({ preventScroll: true });
  const select = useCallback(
    (uuid: string | null, column: Column = active.column) => {
      onActive({ uuid, column });
      const i = uuid === null ? undefined : index.get(uuid);
      if (i !== undefined) virtualizer.scrollToIndex(i);
    },
    [active.column, index, onActive, virtualizer],
  );

  // a new row opens its name as soon as the refreshed rows hold it
  useEffect(() => {
    if (pendingOpen === null || !index.has(pendingOpen)) return;
    setPendingOpen(null);
    select(pendingOpen, "name");
    editDone.current = false;
    setEditing({ uuid: pendingOpen, column: "name", text: typedAhead.current });
    typedAhead.current = "";
  }, [pendingOpen, index, select]);

  const editable = (row: OutlineRowData | null, column: Column) => row !== null && !(row.hasChildren && LEAF_ONLY.has(column));

  const open = (uuid: string, column: Column, text?: string) => {
    const row = rows[index.get(uuid) ?? -1] ?? null;
    if (!editable(row, column)) return;
    editDone.current = false;
    setEditing({ uuid, column, text: text ?? shownTexts(row!, detail, schedule)[column] });
  };

  /** Closes the open cell, committing its text unless cancelled; answers the edit that was open. */
  const closeEdit = async (commit: boolean): Promise<CellEdit | null> => {
    const edit = editing;
    if (!edit || editDone.current) return null;
    editDone.current = true;
    setEditing(null);
    focusGrid();
    if (commit) await actions.commit(edit.uuid, edit.column, edit.text);
    return edit;
  };

  /** From now until the new row arrives, typed keys are kept for its name. */
  const awaitNewRow = () => {
    typedAhead.current = "";
    setPendingOpen("");
  };

  const insertBelow = async (uuid: string | null, where: "below" | "above" = "below", waiting = false) => {
    if (!waiting) awaitNewRow();
    const created = await actions.insert(uuid, where);
    setPendingOpen(created);
    // a row that never arrives (the command failed) stops holding the keys back
    setTimeout(() => setPendingOpen((p) => (p === created ? null : p)), NEW_ROW_WAIT_MS);
  };

  const removeRow = async (uuid: string) => {
    const i = index.get(uuid) ?? -1;
    const next = rows[i + 1]?.item.uuid ?? rows[i - 1]?.item.uuid ?? null;
    if (await actions.remove(uuid)) onActive({ uuid: next, column: active.column });
  };

  const cutRow = async (uuid: string): Promise<string> => {
    const i = index.get(uuid) ?? -1;
    const next = rows[i + 1]?.item.uuid ?? rows[i - 1]?.item.uuid ?? null;
    const text = await actions.cut(uuid);
    remembered.current = text;
    onActive({ uuid: next, column: active.column });
    return text;
  };

  const pasteText = async (text: string | null) => {
    const t = text && text.trim() !== "" ? text : (remembered.current ?? cutSnapshot()?.text ?? null);
    if (!t) return;
    const first = await actions.paste(t, active.uuid);
    if (first) onActive({ uuid: first, column: active.column });
  };

  const writeClipboard = (text: string) => {
    remembered.current = text;
    navigator.clipboard?.writeText(text).catch(() => {});
  };

  const readClipboard = async (): Promise<string | null> => {
    try {
      return (await navigator.clipboard.readText()) || null;
    } catch {
      return null;
    }
  };

  // The browser's paste event carries the clipboard without asking for permission.
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      if (!grid.current || document.activeElement !== grid.current) return;
      pasteSeen.current = true;
      e.preventDefault();
      void pasteText(e.clipboardData?.getData("text/plain") ?? null);
    };
    document.addEventListener("paste", onPaste);
    return () => document.removeEventListener("paste", onPaste);
  });

  const onEditKey = (e: KeyboardEvent<HTMLInputElement>) => {
    e.stopPropagation();
    if (e.key === "Escape") {
      e.preventDefault();
      void closeEdit(false);
    } else if (e.key === "Enter") {
      e.preventDefault();
      // the keys typed from now on belong to the row Enter is about to add
      if (editing?.column === "name") awaitNewRow();
      void (async () => {
        const edit = await closeEdit(true);
        if (!edit) return;
        if (edit.column === "name") await insertBelow(edit.uuid, "below", true);
        else select(rows[Math.min(rows.length - 1, (index.get(edit.uuid) ?? 0) + 1)]?.item.uuid ?? edit.uuid);
      })();
    } else if (e.key === "Tab") {
      e.preventDefault();
      void (async () => {
        const edit = await closeEdit(true);
        if (!edit) return;
        await (e.shiftKey ? actions.dedent(edit.uuid) : actions.indent(edit.uuid));
      })();
    }
  };

  const onGridKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const key = e.key;
    if (editing) {
      // Tab never leaves the grid: the open cell takes the key back
      if (key === "Tab") {
        e.preventDefault();
        grid.current?.querySelector("input")?.focus();
      }
      return;
    }
    if (e.target !== grid.current) return;
    if (pendingOpen !== null && printable(e)) {
      e.preventDefault();
      typedAhead.current += e.key;
      return;
    }
    const col = COLUMNS.indexOf(active.column);
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && !e.altKey) {
      const lower = key.toLowerCase();
      if ((lower === "c" || lower === "x") && activeRow) {
        e.preventDefault();
        if (lower === "c") writeClipboard(actions.copyText(activeRow.item.uuid));
        else void cutRow(activeRow.item.uuid).then((text) => navigator.clipboard?.writeText(text).catch(() => {}));
      } else if (lower === "v") {
        // let the browser send its paste event; read the clipboard only when none came
        pasteSeen.current = false;
        setTimeout(() => {
          if (!pasteSeen.current) void readClipboard().then(pasteText);
        }, PASTE_WAIT_MS);
      }
      return;
    }
    const handled = () => e.preventDefault();
    if (key === "ArrowDown" || key === "ArrowUp") {
      handled();
      if (rows.length === 0) return;
      const next = activeIndex < 0 ? 0 : Math.max(0, Math.min(rows.length - 1, activeIndex + (key === "ArrowDown" ? 1 : -1)));
      select(rows[next].item.uuid);
    } else if (key === "ArrowLeft") {
      handled();
      if (active.column === "name" && activeRow) {
        if (activeRow.hasChildren && !collapsed.has(activeRow.item.uuid)) props.onToggle(activeRow.item.uuid);
        else if (activeRow.parentUuid !== null) select(activeRow.parentUuid);
      } else if (col > 0) onActive({ uuid: active.uuid, column: COLUMNS[col - 1] });
    } else if (key === "ArrowRight") {
      handled();
      if (active.column === "name" && activeRow?.hasChildren && collapsed.has(activeRow.item.uuid)) props.onToggle(activeRow.item.uuid);
      else onActive({ uuid: active.uuid, column: COLUMNS[Math.min(COLUMNS.length - 1, col + 1)] });
    } else if (key === "Tab") {
      handled();
      if (activeRow) void (e.shiftKey ? actions.dedent(activeRow.item.uuid) : actions.indent(activeRow.item.uuid));
    } else if (key === "Enter") {
      handled();
      if (rows.length === 0) void insertBelow(null);
      else if (activeRow) open(activeRow.item.uuid, active.column);
    } else if (key === "F2") {
      handled();
      if (activeRow) open(activeRow.item.uuid, active.column);
    } else if (key === "Delete" || (key === "Backspace" && active.column === "name")) {
      handled();
      if (activeRow) void removeRow(activeRow.item.uuid);
    } else if (printable(e) && activeRow && editable(activeRow, active.column)) {
      handled();
      open(activeRow.item.uuid, active.column, key);
    }
  };

  // ---- dragging a row by its number ----
  const zoneAt = (x: number, y: number, dragUuid: string): Drag["over"] => {
    const el = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-row-uuid]");
    const uuid = el?.dataset.rowUuid;
    if (!el || !uuid) return null;
    const box = el.getBoundingClientRect();
    const third = (y - box.top) / box.height;
    const zone: DropZone = third < 1 / 3 ? "before" : third > 2 / 3 ? "after" : "into";
    return { uuid, zone, ok: actions.canDrop(dragUuid, uuid) };
  };

  const onGrab = (uuid: string) => (e: PointerEvent) => {
    if (e.button !== 0 || editing) return;
    setDrag({ uuid, x: e.clientX, y: e.clientY, moving: false, over: null });
  };

  useEffect(() => {
    if (!drag) return;
    const move = (e: globalThis.PointerEvent) => {
      const moving = drag.moving || Math.hypot(e.clientX - drag.x, e.clientY - drag.y) > DRAG_START;
      if (!moving) return;
      e.preventDefault();
      setDrag({ ...drag, moving, over: zoneAt(e.clientX, e.clientY, drag.uuid) });
    };
    const up = () => {
      setDrag(null);
      if (drag.moving && drag.over?.ok) void actions.drop(drag.uuid, drag.over.uuid, drag.over.zone);
    };
    const key = (e: globalThis.KeyboardEvent) => e.key === "Escape" && setDrag(null);
    document.addEventListener("pointermove", move);
    document.addEventListener("pointerup", up);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("pointermove", move);
      document.removeEventListener("pointerup", up);
      document.removeEventListener("keydown", key);
    };
  });

  const menuRow = menu ? rows[index.get(menu.uuid) ?? -1] : undefined;
  const closeMenu = () => setMenu(null);
  const fromMenu = (fn: (uuid: string) => unknown) => () => {
    const uuid = menu!.uuid;
    closeMenu();
    void fn(uuid);
  };

  const height = HEADER_HEIGHT + ROW_HEIGHT * rows.length;
  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-auto" data-tour="projects-outline">
      <div className="flex w-max min-w-full" style={{ height: height + 48 }}>
        <div
          ref={grid}
          role="grid"
          tabIndex={0}
          aria-label={TEXTS.outlineLabel}
          aria-rowcount={rows.length + 1}
          aria-activedescendant={activeRow ? cellId(activeRow.item.uuid, active.column) : undefined}
          onKeyDown={onGridKey}
          className={`relative z-10 shrink-0 border-r bg-background outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring ${
            gantt && roomy ? "sticky left-0" : ""
          } ${gantt ? "" : "flex-1"}`}
          style={{ height: height + 48 }}
        >
          <div role="row" className="sticky top-0 z-20 flex h-8 border-b bg-background text-xs font-medium text-muted-foreground">
            <span role="columnheader" className={`flex shrink-0 items-center border-r border-border/40 px-2 ${COLUMN_CLASS.wbs}`}>
              {TEXTS.wbsHeader}
            </span>
            {COLUMNS.map((c) => (
              <span
                key={c}
                role="columnheader"
                className={`flex shrink-0 items-center border-r border-border/40 px-2 ${COLUMN_CLASS[c]} ${c === "duration" || c === "percent" ? "justify-end" : ""}`}
              >
                {columnLabel(c)}
              </span>
            ))}
          </div>
          {visible.map((v) => {
            const row = rows[v.index];
            const uuid = row.item.uuid;
            const entry = row.entry;
            return (
              <OutlineRow
                key={uuid}
                row={row}
                index={v.index}
                top={v.start}
                activeColumn={uuid === active.uuid ? active.column : null}
                collapsed={collapsed.has(uuid)}
                editing={editing}
                texts={shownTexts(row, detail, schedule)}
                predsSuggest={entry.suggestedStart !== null && entry.suggestedStart !== entry.start ? entry.suggestedStart : null}
                drop={drag?.moving && drag.over?.uuid === uuid ? drag.over : null}
                onPress={(column) => {
                  if (editing) void closeEdit(true);
                  onActive({ uuid, column });
                  // after the press's own focus change; a key typed since may
                  // have opened the cell, whose editor keeps the focus
                  setTimeout(() => {
                    if (!grid.current?.querySelector("input:focus")) focusGrid();
                  });
                }}
                onOpen={(column) => open(uuid, column)}
                onToggle={() => props.onToggle(uuid)}
                onMenu={(e) => {
                  e.preventDefault();
                  onActive({ uuid, column: active.column });
                  setMenu({ x: e.clientX, y: e.clientY, uuid });
                }}
                onGrab={onGrab(uuid)}
                onEditText={(text) => setEditing((ed) => (ed ? { ...ed, text } : ed))}
                onEditKey={onEditKey}
                onEditBlur={() => void closeEdit(true)}
              />
            );
          })}
          <div className="absolute inset-x-0 flex items-center gap-3 px-2" style={{ top: height, height: 40 }}>
            <button
              type="button"
              className="rounded-md px-2 py-1 text-sm text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
              onClick={() => void insertBelow(null)}
            >
              {TEXTS.addTask}
            </button>
            {rows.length === 0 && <span className="text-sm text-muted-foreground">{TEXTS.emptyProject}</span>}
          </div>
        </div>
        {gantt && <Timeline rows={rows} schedule={schedule} zoom={zoom} today={today} rowWindow={rowWindow} />}
      </div>
      {menu && menuRow && !menu.tags && (
        <ContextMenuFrame x={menu.x} y={menu.y} label={TEXTS.rowMenu} onClose={closeMenu}>
          <MenuItem onSelect={fromMenu((u) => insertBelow(u, "above"))}>{TEXTS.addAbove}</MenuItem>
          <MenuItem onSelect={fromMenu((u) => insertBelow(u, "below"))}>{TEXTS.addBelow}</MenuItem>
          <div role="separator" className="my-1 h-px bg-border" />
          <MenuItem onSelect={fromMenu(async (u) => writeClipboard(await cutRow(u)))}>{TEXTS.cut}</MenuItem>
          <MenuItem onSelect={fromMenu((u) => writeClipboard(actions.copyText(u)))}>{TEXTS.copy}</MenuItem>
          <MenuItem onSelect={fromMenu(async () => pasteText(await readClipboard()))}>{TEXTS.paste}</MenuItem>
          <div role="separator" className="my-1 h-px bg-border" />
          {!menuRow.hasChildren && (
            <MenuItem onSelect={fromMenu((u) => actions.toggleNa(u))}>{menuRow.item.notApplicable ? TEXTS.clearNa : TEXTS.markNa}</MenuItem>
          )}
          <MenuItem onSelect={() => setMenu({ ...menu, tags: true })}>{TEXTS.tags}</MenuItem>
          <div role="separator" className="my-1 h-px bg-border" />
          <MenuItem destructive onSelect={fromMenu(removeRow)}>
            {TEXTS.delete}
          </MenuItem>
        </ContextMenuFrame>
      )}
      {menu?.tags && (
        <EntityTagMenu entityKind="project_item" entityUuid={menu.uuid} anchor={{ x: menu.x, y: menu.y }} onClose={closeMenu} />
      )}
    </div>
  );
}
