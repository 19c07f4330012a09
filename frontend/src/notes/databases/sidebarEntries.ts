// What the notes sidebar lists under an expanded database page, and how a
// choice there reaches a database page that is already open.

import type { NoteDbTableDto, NoteDbViewDto } from "../../client/types";
import type { DbSelection } from "../storedState";

export interface SidebarEntry extends DbSelection {
  name: string;
}

/** The visible views, then the visible tables, in list order. */
export function sidebarEntries(views: readonly NoteDbViewDto[], tables: readonly NoteDbTableDto[]): SidebarEntry[] {
  return [
    ...views.filter((v) => v.visible).map((v) => ({ kind: "view" as const, uuid: v.uuid, name: v.name })),
    ...tables.filter((t) => t.visible).map((t) => ({ kind: "table" as const, uuid: t.uuid, name: t.name })),
  ];
}

type Listener = (pageUuid: string, selection: DbSelection | null) => void;
const listeners = new Set<Listener>();

/** Tells an open database page that the sidebar chose one of its tables or views, or the page itself (null). */
export function announceSelection(pageUuid: string, selection: DbSelection | null): void {
  for (const listener of listeners) listener(pageUuid, selection);
}

export function onAnnouncedSelection(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
