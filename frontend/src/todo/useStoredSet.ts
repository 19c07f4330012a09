import { useCallback, useState } from "react";
import { readLocal, writeLocal } from "../services/storage";
import { parseStoredSet } from "./storedValues";

/** A set of uuids kept under `key`, and a toggle that stores it. */
export function useStoredSet(key: string): [ReadonlySet<string>, (uuid: string, member?: boolean) => void] {
  const [set, setSet] = useState<ReadonlySet<string>>(() => parseStoredSet(readLocal(key)));
  const toggle = useCallback(
    (uuid: string, member?: boolean) => {
      setSet((current) => {
        const want = member ?? !current.has(uuid);
        if (want === current.has(uuid)) return current;
        const next = new Set(current);
        if (want) next.add(uuid);
        else next.delete(uuid);
        writeLocal(key, JSON.stringify([...next]));
        return next;
      });
    },
    [key],
  );
  return [set, toggle];
}
