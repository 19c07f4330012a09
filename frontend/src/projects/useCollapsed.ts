import { useCallback, useState } from "react";
import { readLocal, writeLocal } from "../services/storage";
import { readCollapsed } from "./rows";
import { STORAGE_KEYS } from "./texts";

/** The collapsed rows of one project, kept in local storage per project. */
export function useCollapsed(projectId: number | null): [ReadonlySet<string>, (uuid: string) => void] {
  const key = STORAGE_KEYS.collapsed(projectId);
  const [state, setState] = useState(() => ({ key, set: readCollapsed(readLocal(key)) }));
  let current = state;
  if (state.key !== key) {
    current = { key, set: readCollapsed(readLocal(key)) };
    setState(current);
  }
  const toggle = useCallback(
    (uuid: string) =>
      setState((s) => {
        const set = new Set(s.set);
        if (!set.delete(uuid)) set.add(uuid);
        writeLocal(s.key, JSON.stringify([...set]));
        return { key: s.key, set };
      }),
    [],
  );
  return [current.set, toggle];
}
