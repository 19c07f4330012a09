// Which content a database page shows for its tables, views and the stored
// selection, and which tab that lights up.

import type { NoteDbTableDto, NoteDbViewDto } from "../../client/types";
import type { DbSelection } from "../storedState";
import { readTableViewConfig, type SortKey } from "./configs";

export type DbContent =
  | { kind: "dashboard"; view: NoteDbViewDto }
  /** a table view: its table, or none when the page has no table left */
  | { kind: "view"; view: NoteDbViewDto; table: NoteDbTableDto | null; columns: string[] | null; sort: SortKey[] }
  | { kind: "table"; table: NoteDbTableDto }
  | { kind: "empty" };

type ViewLike = Pick<NoteDbViewDto, "uuid" | "isDefault">;

/** The flagged view with the smallest uuid, else the first view, hidden or not. */
export function defaultView<V extends ViewLike>(views: readonly V[]): V | undefined {
  let best: V | undefined;
  for (const view of views) if (view.isDefault && (best === undefined || view.uuid < best.uuid)) best = view;
  return best ?? views[0];
}

function showView(view: NoteDbViewDto, tables: readonly NoteDbTableDto[]): DbContent {
  if (view.viewType === "dashboard") return { kind: "dashboard", view };
  const config = readTableViewConfig(view.config);
  const table = tables.find((t) => t.uuid === config.table_uuid) ?? tables[0] ?? null;
  return { kind: "view", view, table, columns: config.columns, sort: config.sort };
}

export function resolveContent(
  views: readonly NoteDbViewDto[],
  tables: readonly NoteDbTableDto[],
  selection: DbSelection | null,
): DbContent {
  if (selection?.kind === "view") {
    const view = views.find((v) => v.uuid === selection.uuid);
    if (view) return showView(view, tables);
  } else if (selection?.kind === "table") {
    const table = tables.find((t) => t.uuid === selection.uuid);
    if (table) return { kind: "table", table };
  }
  const fallback = defaultView(views);
  if (fallback) return showView(fallback, tables);
  const table = tables.find((t) => t.visible);
  return table ? { kind: "table", table } : { kind: "empty" };
}

/** The selection a view tab sets: the default view chosen while none is set keeps none. */
export function selectionForView(views: readonly NoteDbViewDto[], selection: DbSelection | null, uuid: string): DbSelection | null {
  if (selection === null && defaultView(views)?.uuid === uuid) return null;
  return { kind: "view", uuid };
}

/** The tab lit for the content, with the panel closed. */
export function litTab(content: DbContent): { kind: "view" | "table"; uuid: string } | null {
  if (content.kind === "table") return { kind: "table", uuid: content.table.uuid };
  if (content.kind === "view" || content.kind === "dashboard") return { kind: "view", uuid: content.view.uuid };
  return null;
}

/** The calls that make a view the default: it first, then every other flagged view cleared. */
export function defaultChanges(views: readonly ViewLike[], uuid: string): { uuid: string; isDefault: boolean }[] {
  return [{ uuid, isDefault: true }, ...views.filter((v) => v.isDefault && v.uuid !== uuid).map((v) => ({ uuid: v.uuid, isDefault: false }))];
}
