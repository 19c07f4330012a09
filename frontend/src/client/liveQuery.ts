// The live query: how every screen reads stored data. It fetches when shown,
// again after a change notification of the client that can reach what it
// read (all of one frame's notifications making one read) and on every call
// of the optional extra trigger, and never goes back to an older fetch's
// answer.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ANYTHING, reaches, type Area, type Change } from "./afterChange";
import type { CalyraClient, TrackedFetch } from "./client";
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
    // what the latest fetch read from; null (anything) until one has answered
    let reads: ReadonlySet<Area> | null = null;
    let due = false;
    const run = () => {
      due = false;
      const ticket = ++started;
      const fetch = tracked(client, fetcher);
      fetch.done.then(
        (result) => {
          if (ticket === started) reads = fetch.areas();
          if (!active || ticket < shown) return;
          shown = ticket;
          setValue(result);
        },
        (error) => {
          if (ticket === started) reads = null;
          if (active) onError(error);
        },
      );
    };
    // every notification of one frame that reaches this query makes one read
    const flush = () => {
      if (active && due) run();
    };
    const onChange = (change: Change) => {
      if (due || !reaches(change, reads)) return;
      due = true;
      nextFrame(flush);
    };
    run();
    const unwatch = watchChanges(client, onChange);
    const stopTrigger = extraTrigger?.(run);
    return () => {
      active = false;
      unwatch();
      stopTrigger?.();
    };
  }, [client, fetcher, onError, extraTrigger]);

  return value;
}

// A client that only offers the plain subscription (a test's stand-in) has
// every notification reach every query, and its reads are not told apart.
function tracked<T>(client: CalyraClient, fetcher: () => Promise<T>): TrackedFetch<T> {
  if (typeof client.trackReads === "function") return client.trackReads(fetcher);
  return { done: fetcher(), areas: () => null };
}

function watchChanges(client: CalyraClient, onChange: (change: Change) => void): () => void {
  if (typeof client.watch === "function") return client.watch(onChange);
  return client.subscribe(() => onChange(ANYTHING));
}

/**
 * Calls `fn` once at the next frame, or after 16 ms where no frame comes (a
 * hidden window paints none).
 */
function nextFrame(fn: () => void): void {
  let called = false;
  const once = () => {
    if (called) return;
    called = true;
    fn();
  };
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(once);
  setTimeout(once, FRAME_MS);
}

const FRAME_MS = 16;

/** The list form of useLiveValue: an empty list until the first answer. */
export function useLiveList<T>(client: CalyraClient, fetcher: (() => Promise<T[]>) | null): T[] {
  return useLiveValue<T[]>(client, fetcher, []);
}
