import { useCallback, useEffect, useRef, useState } from "react";
import type { CalyraClient } from "../../client/client";
import type { HistoryEntryDto } from "../../client/types";
import { appendOlderPage, mergeFirstPage, type LoadedHistory } from "./merge";

/** Reads one page of history: the newest entries below `beforeId` (null for the newest). */
export type HistoryPageReader = (beforeId: number | null) => Promise<HistoryEntryDto[]>;

export interface PagedHistory extends LoadedHistory {
  /** The first page has answered since the reader last changed. */
  loaded: boolean;
  loadOlder(): void;
}

const EMPTY: LoadedHistory & { loaded: boolean } = { entries: [], exhausted: false, loaded: false };

/**
 * A history list read page by page, as a live query: the first page is read
 * when shown, when `read` changes (which starts the list afresh) and after
 * every change notification of the client, merged on top of what is loaded;
 * `loadOlder` appends the next page. Only the latest first-page request
 * counts, and nothing read for an earlier `read` lands after it changed.
 * Failures keep what is shown, and a failed older page can be asked again.
 */
export function usePagedHistory(client: CalyraClient, read: HistoryPageReader, pageSize: number): PagedHistory {
  const [state, setState] = useState(EMPTY);
  const generation = useRef(0);
  const olderPending = useRef(false);
  const current = useRef(state);
  current.current = state;

  useEffect(() => {
    const mine = ++generation.current;
    let latest = 0;
    olderPending.current = false;
    setState(EMPTY);
    const loadFirst = () => {
      const ticket = ++latest;
      read(null).then(
        (page) => {
          if (generation.current !== mine || ticket !== latest) return;
          setState((s) => ({ ...mergeFirstPage(s, page, pageSize), loaded: true }));
        },
        () => {},
      );
    };
    loadFirst();
    const unsubscribe = client.subscribe(loadFirst);
    return () => {
      generation.current++;
      unsubscribe();
    };
  }, [client, read, pageSize]);

  const loadOlder = useCallback(() => {
    const { entries } = current.current;
    if (olderPending.current || entries.length === 0) return;
    const mine = generation.current;
    olderPending.current = true;
    read(entries[entries.length - 1].id).then(
      (page) => {
        if (generation.current !== mine) return;
        olderPending.current = false;
        setState((s) => ({ ...appendOlderPage(s, page, pageSize), loaded: s.loaded }));
      },
      () => {
        if (generation.current === mine) olderPending.current = false;
      },
    );
  }, [read, pageSize]);

  return { ...state, loadOlder };
}
