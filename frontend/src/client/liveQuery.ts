// The live query: how every screen reads stored data. It fetches when shown,
// again after every change notification of the client and on every call of
// the optional extra trigger, and never goes back to an older fetch's answer.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { CalyraClient } from "./client";
import { reportClientError } from "./report";

/** A source of extra refetches: it calls the given function, and returns a stop function. */
export type ExtraTrigger = (refetch: () => void) => () => void;

/**
 * The value of `fetcher` (or `empty` while nothing has arrived, and while the
 * fetcher is null). Any answer is shown unless a later-started fetch has
 * already been shown, so a screen fills even while change notifications come
 * faster than its read answers; answers that arrive after the screen is gone
 * are dropped. A failed fetch keeps the shown value and is reported under
 * `source`.
 */
export function useLiveQuery<T>(
  client: CalyraClient,
  fetcher: (() => Promise<T>) | null,
  empty: T,
  source: string,
  extraTrigger?: ExtraTrigger,
): T {
  const onError = useCallback((error: unknown) => reportClientError(error, { source }), [source]);
  return useLiveLoop(client, fetcher, empty, onError, extraTrigger);
}

/**
 * The simple form: the value of `fetcher` (called with `client`), or `empty`
 * while nothing has arrived and while the fetcher is null; refetched on every
 * change, answers ordered as in useLiveQuery, and a failure keeps what is
 * shown without a report.
 */
export function useLiveValue<T>(
  client: CalyraClient,
  fetcher: ((client: CalyraClient) => Promise<T>) | null,
  empty: T,
): T {
  const bound = useMemo(() => (fetcher ? () => fetcher(client) : null), [client, fetcher]);
  return useLiveLoop(client, bound, empty, ignore);
}

const ignore = () => {};

function useLiveLoop<T>(
  client: CalyraClient,
  fetcher: (() => Promise<T>) | null,
  empty: T,
  onError: (error: unknown) => void,
  extraTrigger?: ExtraTrigger,
): T {
  const [value, setValue] = useState<T>(empty);
  const emptyRef = useRef(empty);
  emptyRef.current = empty;

  useEffect(() => {
    if (!fetcher) {
      setValue(emptyRef.current);
      return;
    }
    let active = true;
    let started = 0;
    let shown = 0;
    const run = () => {
      const ticket = ++started;
      fetcher().then(
        (result) => {
          if (!active || ticket < shown) return;
          shown = ticket;
          setValue(result);
        },
        (error) => {
          if (active) onError(error);
        },
      );
    };
    run();
    const unsubscribe = client.subscribe(run);
    const stopTrigger = extraTrigger?.(run);
    return () => {
      active = false;
      unsubscribe();
      stopTrigger?.();
    };
  }, [client, fetcher, onError, extraTrigger]);

  return value;
}

/** The list form of useLiveValue: an empty list until the first answer. */
export function useLiveList<T>(client: CalyraClient, fetcher: (() => Promise<T[]>) | null): T[] {
  return useLiveValue<T[]>(client, fetcher, []);
}
