import { useCallback, useEffect, useState } from "react";

export type Loaded<T> = { state: "loading" } | { state: "failed" } | { state: "ready"; value: T };

/**
 * Runs `load` once while the component is shown and again on `reload`; the
 * answer of a run overtaken by a later one, or arriving after the component
 * is gone, is dropped.
 */
export function useLoadOnce<T>(load: () => Promise<T>): [Loaded<T>, () => void] {
  const [loaded, setLoaded] = useState<Loaded<T>>({ state: "loading" });
  const [round, setRound] = useState(0);
  useEffect(() => {
    let current = true;
    setLoaded({ state: "loading" });
    load().then(
      (value) => current && setLoaded({ state: "ready", value }),
      () => current && setLoaded({ state: "failed" }),
    );
    return () => {
      current = false;
    };
    // `load` is read once per round: the sections pass a fresh arrow each render
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [round]);
  const reload = useCallback(() => setRound((r) => r + 1), []);
  return [loaded, reload];
}
