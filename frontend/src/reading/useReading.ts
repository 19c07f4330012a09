import { useCallback } from "react";
import type { CalyraClient } from "../client/client";
import { asList, asMap } from "../client/answerShape";
import { useLiveQuery } from "../client/liveQuery";
import type { CountsById, ReadingListDto, SavedPageDto } from "../client/types";

const NO_LISTS: ReadingListDto[] = [];
const NO_COUNTS: CountsById = {};
const NO_PAGES: SavedPageDto[] = [];
const NOTHING_LOADED: { listId: number | null; pages: SavedPageDto[] } = { listId: null, pages: NO_PAGES };

/** The reading lists, in their order, kept current. */
export function useReadingLists(client: CalyraClient): ReadingListDto[] {
  const fetcher = useCallback(() => client.listReadingLists().then(asList), [client]);
  return useLiveQuery(client, fetcher, NO_LISTS, "reading/lists");
}

/** The unread page count of each list, by list id (lists without unread pages are absent). */
export function useUnreadCounts(client: CalyraClient): CountsById {
  const fetcher = useCallback(() => client.unreadPageCounts().then(asMap), [client]);
  return useLiveQuery(client, fetcher, NO_COUNTS, "reading/counts");
}

/**
 * The pages of one list with the archived ones, kept current; empty without
 * a list and while a newly chosen list's pages have not arrived, so the
 * previous list's pages never show under the new name.
 */
export function useSavedPages(client: CalyraClient, listId: number | null): SavedPageDto[] {
  const fetcher = useCallback(
    async () => ({ listId, pages: listId === null ? NO_PAGES : asList(await client.listSavedPagesWithArchived(listId)) }),
    [client, listId],
  );
  const loaded = useLiveQuery(client, listId === null ? null : fetcher, NOTHING_LOADED, "reading/pages");
  return loaded.listId === listId ? loaded.pages : NO_PAGES;
}
