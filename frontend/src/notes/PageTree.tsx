import { ChevronDown, ChevronRight, LayoutGrid, Table2 } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import type { NotePageDto } from "../client/types";
import { DatabaseTreeEntries } from "./databases/DatabaseTreeEntries";
import type { SidebarEntry } from "./databases/sidebarEntries";
import { PageIcon } from "./PageIcon";
import { dropZone, type DropZone } from "./positions";
import { pageTitle, TEXTS } from "./texts";
import type { TreeNode } from "./tree";

export type PageNode = TreeNode<NotePageDto>;

/** What every row of the sidebar's trees shares. */
export interface TreeControls {
  activeUuid: string | null;
  expanded: ReadonlySet<string>;
  toggle: (uuid: string) => void;
  open: (page: NotePageDto) => void;
  /** with a tag filter every drop re-parents */
  filtered: boolean;
  drag: TreeDrag;
  /** opens a database page at one of its tables or views; without it no such entries are listed */
  openEntry?: (page: NotePageDto, entry: SidebarEntry) => void;
}

/** The drag in progress across every tree of the sidebar. */
export interface TreeDrag {
  start: (uuid: string) => void;
  end: () => void;
  accepts: (target: string) => boolean;
  drop: (target: string, zone: DropZone) => void;
}

const ZONE_CLASS: Record<DropZone, string> = {
  into: "ring-2 ring-inset ring-primary",
  before: "border-t-2 border-t-primary",
  after: "border-b-2 border-b-primary",
};

// a drag carries the page's uuid under our own type, so drops from outside the tree are ignored
const DRAG_TYPE = "application/x-qiro-note-page";

function TreeRow({ node, depth, controls }: { node: PageNode; depth: number; controls: TreeControls }) {
  // a database page lists its tables and views too, unless a tag filter is on
  if (node.page.kind === "database" && controls.openEntry && !controls.filtered) {
    return (
      <DatabaseTreeEntries pageUuid={node.page.uuid}>
        {(entries) => <PageRow node={node} depth={depth} controls={controls} entries={entries} />}
      </DatabaseTreeEntries>
    );
  }
  return <PageRow node={node} depth={depth} controls={controls} entries={[]} />;
}

function EntryRow({ page, entry, depth, controls }: { page: NotePageDto; entry: SidebarEntry; depth: number; controls: TreeControls }) {
  const open = () => controls.openEntry?.(page, entry);
  return (
    <li role="none">
      <div
        role="treeitem"
        tabIndex={0}
        aria-label={entry.name || TEXTS.untitled}
        aria-level={depth + 1}
        data-entry-uuid={entry.uuid}
        className="flex cursor-pointer items-center gap-1.5 rounded-md py-1 pr-2 text-sm text-muted-foreground outline-none select-none hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
        style={{ paddingLeft: `${0.25 + 0.875 * depth + 1.25}rem` }}
        onClick={open}
        onKeyDown={(e) => {
          if (e.key !== "Enter" && e.key !== " ") return;
          e.preventDefault();
          open();
        }}
      >
        {entry.kind === "view" ? <LayoutGrid aria-hidden className="size-3.5 shrink-0" /> : <Table2 aria-hidden className="size-3.5 shrink-0" />}
        <span className="min-w-0 flex-1 truncate">{entry.name || TEXTS.untitled}</span>
      </div>
    </li>
  );
}

function PageRow({ node, depth, controls, entries }: { node: PageNode; depth: number; controls: TreeControls; entries: readonly SidebarEntry[] }) {
  const { page, children } = node;
  const [zone, setZone] = useState<DropZone | null>(null);
  const row = useRef<HTMLDivElement>(null);
  const hasChildren = children.length > 0 || entries.length > 0;
  const open = hasChildren && controls.expanded.has(page.uuid);
  const Chevron = open ? ChevronDown : ChevronRight;
  const active = controls.activeUuid === page.uuid;

  const zoneOf = (e: DragEvent) => {
    const box = row.current!.getBoundingClientRect();
    return dropZone(e.clientY - box.top, box.height, controls.filtered);
  };
  const onDragOver = (e: DragEvent) => {
    if (!e.dataTransfer.types.includes(DRAG_TYPE) || !controls.drag.accepts(page.uuid)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    setZone(zoneOf(e));
  };
  const onDrop = (e: DragEvent) => {
    setZone(null);
    if (!e.dataTransfer.types.includes(DRAG_TYPE) || !controls.drag.accepts(page.uuid)) return;
    e.preventDefault();
    controls.drag.drop(page.uuid, zoneOf(e));
  };

  return (
    <li role="none">
      <div
        ref={row}
        role="treeitem"
        tabIndex={0}
        aria-label={pageTitle(page.title)}
        aria-selected={active}
        aria-expanded={hasChildren ? open : undefined}
        aria-level={depth + 1}
        data-page-uuid={page.uuid}
        draggable
        className={`group flex cursor-pointer items-center gap-1 rounded-md py-1 pr-2 text-sm outline-none select-none hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${
          active ? "bg-accent font-medium" : ""
        } ${zone ? ZONE_CLASS[zone] : ""}`}
        style={{ paddingLeft: `${0.25 + 0.875 * depth}rem` }}
        onClick={() => controls.open(page)}
        onKeyDown={(e) => {
          if (e.target !== e.currentTarget) return;
          // the arrows open and close a node, as in any tree
          const flip = (e.key === "ArrowRight" && hasChildren && !open) || (e.key === "ArrowLeft" && open);
          if (e.key !== "Enter" && e.key !== " " && !flip) return;
          e.preventDefault();
          if (flip) controls.toggle(page.uuid);
          else controls.open(page);
        }}
        onDragStart={(e) => {
          e.stopPropagation();
          e.dataTransfer.setData(DRAG_TYPE, page.uuid);
          e.dataTransfer.setData("text/plain", pageTitle(page.title));
          e.dataTransfer.effectAllowed = "move";
          controls.drag.start(page.uuid);
        }}
        onDragEnd={() => controls.drag.end()}
        onDragOver={onDragOver}
        onDragLeave={() => setZone(null)}
        onDrop={onDrop}
      >
        <button
          type="button"
          tabIndex={-1}
          aria-label={open ? TEXTS.collapse : TEXTS.expand}
          className={`rounded p-0.5 text-muted-foreground hover:bg-background hover:text-foreground ${hasChildren ? "" : "invisible"}`}
          onClick={(e) => {
            e.stopPropagation();
            controls.toggle(page.uuid);
          }}
        >
          <Chevron aria-hidden className="size-3.5" />
        </button>
        <PageIcon page={page} />
        <span className="min-w-0 flex-1 truncate">{pageTitle(page.title)}</span>
      </div>
      {open && entries.length > 0 && (
        <ul role="group" className="space-y-px">
          {entries.map((entry) => (
            <EntryRow key={`${entry.kind}:${entry.uuid}`} page={page} entry={entry} depth={depth + 1} controls={controls} />
          ))}
        </ul>
      )}
      {open && children.length > 0 && <PageTreeLevel nodes={children} depth={depth + 1} controls={controls} />}
    </li>
  );
}

function PageTreeLevel({ nodes, depth, controls }: { nodes: readonly PageNode[]; depth: number; controls: TreeControls }) {
  return (
    <ul role={depth === 0 ? "none" : "group"} className="space-y-px">
      {nodes.map((node) => (
        <TreeRow key={node.page.uuid} node={node} depth={depth} controls={controls} />
      ))}
    </ul>
  );
}

/** A tree of pages with expand chevrons; rows open on click, Enter or Space and take drags of other pages. */
export function PageTree({ nodes, controls, label }: { nodes: readonly PageNode[]; controls: TreeControls; label: string }) {
  return (
    <div role="tree" aria-label={label}>
      <PageTreeLevel nodes={nodes} depth={0} controls={controls} />
    </div>
  );
}
