import type { ReactNode } from "react";
import type { ListDto, ListKind } from "../client/types";
import type { ListsData } from "./useTodoData";
import { DocsLink } from "../client/links";
import type { Zone } from "./dropZone";
import { ListRow } from "./ListRow";
import type { SidebarRow } from "./listTree";
import { NewListForm } from "./NewListForm";
import { DOCS_SLUG, TEXT } from "./texts";

export interface ListSidebarProps {
  rows: SidebarRow[];
  /** False until the lists first arrive: no empty text before. */
  loaded: boolean;
  data: ListsData;
  selectedId: number | null;
  collapsed: ReadonlySet<string>;
  onToggle(list: ListDto): void;
  onSelect(list: ListDto): void;
  onCreate(name: string, kind: ListKind): void;
  onRename(list: ListDto, name: string): void;
  onDelete(list: ListDto): void;
  onDropList(dragged: ListDto, target: ListDto, zone: Zone): void;
  onDropTask(taskId: number, target: ListDto): void;
  /** The vaults holding lists, below the tree. */
  vaultSection: ReactNode;
}

/** The tree of lists and groups, the vault section and the new-list form. */
export function ListSidebar(props: ListSidebarProps) {
  const { rows, data, selectedId, collapsed } = props;
  return (
    <nav data-tour="todo-sidebar" aria-label="Lists" className="pb-2">
      {rows.length === 0 ? (
        props.loaded && (
          <p className="px-3 py-2 text-sm text-muted-foreground">
            {TEXT.noLists}
            <DocsLink slug={DOCS_SLUG} className="underline underline-offset-2 hover:text-foreground" />
          </p>
        )
      ) : (
        <div role="list">
          {rows.map((row) => (
            <ListRow
              key={row.list.id}
              row={row}
              selected={row.list.id === selectedId}
              collapsed={collapsed.has(row.list.uuid)}
              openCount={row.list.kind === "list" ? (data.openCounts[row.list.id] ?? 0) : 0}
              dueCount={data.dueCounts[row.list.id] ?? 0}
              counts={row.list.kind === "list" ? data.taskCounts[row.list.id] : undefined}
              onToggle={() => props.onToggle(row.list)}
              onSelect={() => props.onSelect(row.list)}
              onRename={(name) => props.onRename(row.list, name)}
              onDelete={() => props.onDelete(row.list)}
              onDropList={(dragged, zone) => props.onDropList(dragged, row.list, zone)}
              onDropTask={(taskId) => props.onDropTask(taskId, row.list)}
            />
          ))}
        </div>
      )}
      {props.vaultSection}
      <NewListForm onCreate={props.onCreate} />
    </nav>
  );
}
