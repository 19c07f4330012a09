import { useCallback, useEffect, useRef, useState } from "react";
import { RECENT_MS } from "./texts";

/**
 * The pages marked read in the last few seconds, which stay in the unread
 * section meanwhile. `add` starts (or restarts) a page's timer, `remove`
 * cancels it; every timer ends with the screen.
 */
export function useRecentlyCompleted(delayMs = RECENT_MS) {
  const [recent, setRecent] = useState<ReadonlySet<number>>(() => new Set());
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  const drop = useCallback((id: number) => {
    const timer = timers.current.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.current.delete(id);
    setRecent((s) => {
      if (!s.has(id)) return s;
      const next = new Set(s);
      next.delete(id);
      return next;
    });
  }, []);

  const add = useCallback(
    (id: number) => {
      const old = timers.current.get(id);
      if (old !== undefined) clearTimeout(old);
      timers.current.set(id, setTimeout(() => drop(id), delayMs));
      setRecent((s) => (s.has(id) ? s : new Set(s).add(id)));
    },
    [delayMs, drop],
  );

  useEffect(() => {
    const all = timers.current;
    return () => {
      for (const timer of all.values()) clearTimeout(timer);
      all.clear();
    };
  }, []);

  return { recent, add, remove: drop };
}
