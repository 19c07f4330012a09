// The module's small stored values, read leniently (unreadable means the default).

import { readLocal, removeLocal, writeLocal } from "../services/storage";
import { dbSelectionKey, modeKey, STORAGE_KEYS, type PageMode } from "./texts";

export interface DbSelection {
  kind: "table" | "view";
  uuid: string;
}

function parse(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The stored expanded tree nodes. */
export function readExpanded(): Set<string> {
  const value = parse(readLocal(STORAGE_KEYS.expanded));
  return new Set(Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);
}

export function writeExpanded(expanded: ReadonlySet<string>): void {
  writeLocal(STORAGE_KEYS.expanded, JSON.stringify([...expanded]));
}

/** The stored table or view of a database page, or null. */
export function readDbSelection(pageUuid: string): DbSelection | null {
  const value = parse(readLocal(dbSelectionKey(pageUuid)));
  if (typeof value !== "object" || value === null) return null;
  const { kind, uuid } = value as Record<string, unknown>;
  return (kind === "table" || kind === "view") && typeof uuid === "string" ? { kind, uuid } : null;
}

export function writeDbSelection(pageUuid: string, selection: DbSelection | null): void {
  if (selection) writeLocal(dbSelectionKey(pageUuid), JSON.stringify(selection));
  else removeLocal(dbSelectionKey(pageUuid));
}

/** A page's stored mode; edit unless "view" or "code" is stored. */
export function readMode(pageUuid: string): PageMode {
  const value = readLocal(modeKey(pageUuid));
  return value === "view" || value === "code" ? value : "edit";
}

export function writeMode(pageUuid: string, mode: PageMode): void {
  if (mode === "edit") removeLocal(modeKey(pageUuid));
  else writeLocal(modeKey(pageUuid), mode);
}
