import { useCallback, useState } from "react";
import { readExpanded, writeExpanded } from "./storedState";

/**
 * The expanded tree nodes, shared by both panes through storage: a toggle
 * reads the stored set afresh, flips the node and writes the set back.
 */
export function useExpanded(): { expanded: ReadonlySet<string>; toggle: (uuid: string) => void; expandAll: (uuids: readonly string[]) => void } {
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(readExpanded);
  const toggle = useCallback((uuid: string) => {
    const next = readExpanded();
    if (!next.delete(uuid)) next.add(uuid);
    writeExpanded(next);
    setExpanded(next);
  }, []);
  const expandAll = useCallback((uuids: readonly string[]) => {
    const next = readExpanded();
    const before = next.size;
    for (const u of uuids) next.add(u);
    if (next.size !== before) writeExpanded(next);
    setExpanded(next);
  }, []);
  return { expanded, toggle, expandAll };
}
