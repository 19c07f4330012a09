import { useCallback, useState } from "react";
import { readLocal, writeLocal } from "../services/storage";

/**
 * A "1"/"0" preference under `key`, with `fallback` while it is absent or
 * unreadable. A new key (another list) is read afresh.
 */
export function useStoredFlag(key: string, fallback: boolean): [boolean, (value: boolean) => void] {
  const read = (k: string) => {
    const v = readLocal(k);
    return v === "1" ? true : v === "0" ? false : fallback;
  };
  const [state, setState] = useState(() => ({ key, value: read(key) }));
  let value = state.value;
  if (state.key !== key) {
    value = read(key);
    setState({ key, value });
  }
  const set = useCallback(
    (next: boolean) => {
      setState({ key, value: next });
      writeLocal(key, next ? "1" : "0");
    },
    [key],
  );
  return [value, set];
}
