import { useCallback, useState } from "react";
import { readLocal, writeLocal } from "../services/storage";
import { parseStoredFlag } from "./storedValues";

/** A "1"/"0" switch kept under `key`, and its toggle, which stores the new state. */
export function useStoredFlag(key: string, defaultOn: boolean): [boolean, () => void] {
  const [values, setValues] = useState<Readonly<Record<string, boolean>>>({});
  const on = values[key] ?? parseStoredFlag(readLocal(key), defaultOn);
  const toggle = useCallback(() => {
    setValues((current) => {
      const next = !(current[key] ?? parseStoredFlag(readLocal(key), defaultOn));
      writeLocal(key, next ? "1" : "0");
      return { ...current, [key]: next };
    });
  }, [key, defaultOn]);
  return [on, toggle];
}
