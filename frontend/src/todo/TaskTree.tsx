import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { TaskDto } from "../client/types";
import { acceptsDrop } from "./dropChoice";
import { startDrag, useDrag } from "./dragState";
import { thirdZone, type Zone } from "./dropZone";
import { usePaneScroll, type TreePlace } from "./paneScroll";
import { buildTree, flattenTree, sameTask, type TaskRowEntry } from "./taskTree";
import { TaskRow, type TaskRowProps } from "./TaskRow";

type RowHandlers = Omit<TaskRowProps, "task" | "selected" | "mainTree" | "today" | "coarse" | "dropZone" | "dragHandlers" | "dimmed">;

/**
 * What the rows need only when the user acts on them. It changes with every
 * answer (every task, new handlers), so the page hands it over behind one
 * ref that keeps its identity: a tree whose own tasks stayed as they were
 * does not render again, and still acts on the newest values.
 */
export interface TreeActions {
  /** Every task of the list, archived ones included. */
  allTasks: readonly TaskDto[];
  handlers(entry: TaskRowEntry): RowHandlers;
  onDropOnTask(dragged: TaskDto, target: TaskDto, zone: Zone): void;
}

export interface TaskTreeProps {
  /** The live tasks of one section, or of the tasks without one. */
  tasks: readonly TaskDto[];
  passes(task: TaskDto): boolean;
  collapsed: ReadonlySet<string>;
  selectedId: number | null;
  today: string;
  coarse: boolean;
  tagColors(task: TaskDto): string[];
  actions: React.RefObject<TreeActions>;
}

/**
 * The nested rows of one area, each taking dragged tasks before, after or
 * into it. Only the rows near the pane's view are in the page: a list of
 * thousands opens and scrolls as one of a few dozen.
 */
export const TaskTree = memo(function TaskTree(props: TaskTreeProps) {
  const { tasks, passes, collapsed } = props;
  const { dragged, setDragged } = useDrag();
  const [over, setOver] = useState<{ id: number; zone: Zone } | null>(null);
  // the pane keeps an area's array while its tasks stay as they were, so a
  // tick or an answer rebuilds only the trees it changed
  const tree = useMemo(() => buildTree(tasks), [tasks]);
  const entries = useMemo(() => flattenTree(tree, { passes, collapsed }), [tree, passes, collapsed]);
  const draggedTask = dragged?.kind === "task" ? dragged.task : null;

  // The rows read what changes on every answer (the handlers, every task)
  // through this, at the moment of the event, so an answer that leaves a
  // row as it was does not render that row again.
  const latest = useRef({ actions: props.actions, over, draggedTask, setOver, setDragged });
  latest.current = { actions: props.actions, over, draggedTask, setOver, setDragged };

  const scroll = usePaneScroll();
  const box = useRef<HTMLDivElement>(null);
  // Where the tree starts in the pane's content and whether it is within
  // reach of the view, as the pane last measured them (after every render,
  // resize and scroll frame of the pane's): a virtualizer gives
  // a tree far above or below the view its first or last rows all the same.
  // Not near until the pane says where the tree is: forty trees far from
  // the view would otherwise each render a page of rows once.
  const [place, setPlace] = useState<TreePlace>({ offset: 0, near: false });
  const { offset, near } = place;
  const { rowHeight, track, measureRow } = scroll;
  useLayoutEffect(() => {
    if (!box.current) return;
    return track(box.current, (next) =>
      setPlace((now) => (Math.abs(now.offset - next.offset) > 0.5 || now.near !== next.near ? next : now)),
    );
  }, [track]);

  // the dragged row stays in the page: a drag whose source left the page never ends there
  const draggedIndex = draggedTask === null ? -1 : entries.findIndex((e) => e.task.id === draggedTask.id);
  const rangeExtractor = useCallback(
    (range: Range) => {
      const shown = near ? defaultRangeExtractor(range) : [];
      return draggedIndex < 0 || shown.includes(draggedIndex) ? shown : [...shown, draggedIndex].sort((a, b) => a - b);
    },
    [draggedIndex, near],
  );
  const virtualizer = useVirtualizer({
    count: entries.length,
    getScrollElement: () => scroll.element,
    estimateSize: () => rowHeight,
    // a new key function every render also has the virtualizer take a new row height at once
    getItemKey: (index) => entries[index].task.id,
    scrollMargin: offset,
    overscan: 12,
    rangeExtractor,
    initialRect: { width: 1280, height: 800 },
  });
  useLayoutEffect(() => virtualizer.measure(), [virtualizer, rowHeight]);
  const items = virtualizer.getVirtualItems();
  // one row measured sizes every row, in every tree, where measuring each
  // would lay the page out again for every row
  const hasRows = items.length > 0;
  useLayoutEffect(() => {
    const row = box.current?.firstElementChild;
    if (hasRows && row instanceof HTMLElement) measureRow(row);
  }, [hasRows, measureRow]);
  const total = virtualizer.getTotalSize();

  return (
    <div ref={box} style={{ height: total, position: "relative" }}>
      {items.map((item) => {
        const entry = entries[item.index];
        const task = entry.task;
        return (
          <div
            key={item.key}
            style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${item.start - offset}px)` }}
          >
            <TreeRow
              entry={entry}
              selected={props.selectedId === task.id}
              collapsed={collapsed.has(task.uuid)}
              tagColors={props.tagColors(task).join(" ")}
              today={props.today}
              coarse={props.coarse}
              dimmed={draggedTask?.id === task.id}
              dropZone={over?.id === task.id ? over.zone : null}
              latest={latest}
            />
          </div>
        );
      })}
    </div>
  );
});

interface TreeRowProps {
  entry: TaskRowEntry;
  selected: boolean;
  collapsed: boolean;
  /** The tag colours, space-separated, so that equal colours compare equal. */
  tagColors: string;
  today: string;
  coarse: boolean;
  dimmed: boolean;
  dropZone: Zone | null;
  latest: React.RefObject<{
    actions: React.RefObject<TreeActions>;
    over: { id: number; zone: Zone } | null;
    draggedTask: TaskDto | null;
    setOver: React.Dispatch<React.SetStateAction<{ id: number; zone: Zone } | null>>;
    setDragged: ReturnType<typeof useDrag>["setDragged"];
  }>;
}

const sameRow = (a: TreeRowProps, b: TreeRowProps) =>
  sameTask(a.entry.task, b.entry.task) &&
  a.entry.depth === b.entry.depth &&
  a.entry.hasChildren === b.entry.hasChildren &&
  a.entry.parentId === b.entry.parentId &&
  a.entry.open === b.entry.open &&
  a.entry.total === b.entry.total &&
  a.selected === b.selected &&
  a.collapsed === b.collapsed &&
  a.tagColors === b.tagColors &&
  a.today === b.today &&
  a.coarse === b.coarse &&
  a.dimmed === b.dimmed &&
  a.dropZone === b.dropZone &&
  a.latest === b.latest;

/** One row of the tree; its actions look up the newest handlers when they run. */
const TreeRow = memo(function TreeRow({ entry, latest, tagColors, ...shown }: TreeRowProps) {
  const task = entry.task;
  const now = () => latest.current;
  const accepts = () => {
    const dragged = now().draggedTask;
    return dragged !== null && acceptsDrop(dragged, task, now().actions.current.allTasks);
  };
  const handlers = (): RowHandlers => now().actions.current.handlers(entry);
  return (
    <TaskRow
      task={task}
      mainTree
      depth={entry.depth}
      hasChildren={entry.hasChildren}
      open={entry.open}
      total={entry.total}
      tagColors={tagColors === "" ? [] : tagColors.split(" ")}
      {...shown}
      dragHandlers={{
        onDragStart: (e) => {
          e.stopPropagation();
          startDrag(e, task.title);
          now().setDragged({ kind: "task", task });
        },
        onDragEnd: () => {
          now().setOver(null);
          now().setDragged(null);
        },
        onDragOver: (e) => {
          if (!accepts()) return;
          e.preventDefault();
          e.stopPropagation();
          e.dataTransfer.dropEffect = "move";
          const rect = e.currentTarget.getBoundingClientRect();
          const zone = thirdZone(e.clientY - rect.top, rect.height);
          const over = now().over;
          if (over?.id !== task.id || over.zone !== zone) now().setOver({ id: task.id, zone });
        },
        onDragLeave: (e) => {
          if (!e.currentTarget.contains(e.relatedTarget as Node | null)) now().setOver((o) => (o?.id === task.id ? null : o));
        },
        onDrop: (e) => {
          const dragged = now().draggedTask;
          if (!accepts() || !dragged) return;
          e.preventDefault();
          e.stopPropagation();
          const over = now().over;
          const zone = over?.id === task.id ? over.zone : "before";
          now().setOver(null);
          now().setDragged(null);
          now().actions.current.onDropOnTask(dragged, task, zone);
        },
      }}
      onSelect={() => handlers().onSelect()}
      onOpen={() => handlers().onOpen()}
      onToggleComplete={() => handlers().onToggleComplete()}
      onToggleCollapse={() => handlers().onToggleCollapse?.()}
      onRename={(title) => handlers().onRename(title)}
      onArchive={() => handlers().onArchive()}
      onDelete={() => handlers().onDelete()}
      onIndent={() => handlers().onIndent?.()}
      onOutdent={() => handlers().onOutdent?.()}
      onContextMenu={(x, y) => handlers().onContextMenu?.(x, y)}
    />
  );
}, sameRow);
