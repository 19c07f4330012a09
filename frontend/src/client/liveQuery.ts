// The live query: how every screen reads stored data. It fetches when shown,
// again after every change notification of the client and on every call of
// the optional extra trigger, and shows only the latest fetch's answer.

import { useEffect, useRef, useState } from "react";
import type { CalyraClient } from "./client";
import { reportClientError } from "./report";

/** A source of extra refetches: it calls the given function, and returns a stop function. */
export type ExtraTrigger = (refetch: () => void) => () => void;

/**
 * The value of `fetcher` (or `empty` while nothing has arrived, and while the
 * fetcher is null). Answers that arrive after a newer fetch started, or after
 * the screen is gone, are dropped; a failed fetch keeps the shown value and
 * is reported under `source`.
 */
export function useLiveQuery<T>(
  client: CalyraClient,
  fetcher: (() => Promise<T>) | null,
  empty: T,
  source: string,
  extraTrigger?: ExtraTrigger,
): T {
  const [value, setValue] = useState<T>(empty);
  const latest = useRef(0);
  const emptyRef = useRef(empty);
  emptyRef.current = empty;

  useEffect(() => {
    if (!fetcher) {
      latest.current++;
      setValue(emptyRef.current);
      return;
    }
    let active = true;
    const run = () => {
      const ticket = ++latest.current;
      fetcher().then(
        (result) => {
          if (active && ticket === latest.current) setValue(result);
        },
        (error) => {
          if (active) reportClientError(error, { source });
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
  }, [client, fetcher, source, extraTrigger]);

  return value;
}

/**
 * The simple form: the value of `fetcher` (called with `client`), or `empty`
 * while nothing has arrived and while the fetcher is null; refetched on every
 * change, no ordering counter, and a failure keeps what is shown without a
 * report.
 */
export function useLiveValue<T>(
  client: CalyraClient,
  fetcher: ((client: CalyraClient) => Promise<T>) | null,
  empty: T,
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
    const run = () => {
      fetcher(client).then(
        (result) => {
          if (active) setValue(result);
        },
        () => {},
      );
    };
    run();
    const unsubscribe = client.subscribe(run);
    return () => {
      active = false;
      unsubscribe();
    };
  }, [client, fetcher]);
  return value;
}

/** The list form of useLiveValue: an empty list until the first answer. */
export function useLiveList<T>(client: CalyraClient, fetcher: (() => Promise<T[]>) | null): T[] {
  return useLiveValue<T[]>(client, fetcher, []);
}
