// Paging of history lists: pages are cut by entry id (newest first), and a
// reload of the first page after a change puts new entries on top of what is
// already loaded.

import type { HistoryEntryDto } from "../../client/types";

export interface LoadedHistory {
  entries: HistoryEntryDto[];
  /** Nothing older than the last loaded entry is left to load. */
  exhausted: boolean;
}

/**
 * The loaded list after a fresh first page. The older entries already loaded
 * are kept below the page only when the page reaches down to them (it is the
 * whole history, or its oldest entry is at or below the newest loaded one);
 * otherwise more than a page of changes came in between, and keeping them
 * would leave a gap no later page fills, so the page replaces the list.
 * Kept entries bring their own exhausted flag: nothing below them was there before.
 */
export function mergeFirstPage(loaded: LoadedHistory, page: readonly HistoryEntryDto[], pageSize: number): LoadedHistory {
  const short = page.length < pageSize;
  if (page.length === 0) return { entries: [], exhausted: true };
  const lastId = page[page.length - 1].id;
  const newest = loaded.entries[0]?.id;
  if (!short && (newest === undefined || lastId > newest)) return { entries: [...page], exhausted: false };
  const older = loaded.entries.filter((e) => e.id < lastId);
  return { entries: [...page, ...older], exhausted: short || loaded.exhausted };
}

/** The loaded list after an older page; entries it already holds are not repeated. */
export function appendOlderPage(loaded: LoadedHistory, page: readonly HistoryEntryDto[], pageSize: number): LoadedHistory {
  const lastId = loaded.entries[loaded.entries.length - 1]?.id ?? Infinity;
  return { entries: [...loaded.entries, ...page.filter((e) => e.id < lastId)], exhausted: page.length < pageSize };
}
