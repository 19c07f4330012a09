import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { useNoteTagsOnceRead } from "./useTags";
import { EMPTY_FILTER, type ViewFilter } from "./viewFilter";
import { ViewFilterStore } from "./viewFilterStore";

export interface ViewFilterContextValue {
  filter: ViewFilter;
  setFilter: (filter: ViewFilter) => void;
  clear: () => void;
  recents: readonly ViewFilter[];
}

const NO_FILTER: ViewFilterContextValue = { filter: EMPTY_FILTER, setFilter: () => {}, clear: () => {}, recents: [] };

const ViewFilterContext = createContext<ViewFilterContextValue>(NO_FILTER);

/** The window's one view filter; outside the provider, the empty filter that nothing changes. */
export const useViewFilter = (): ViewFilterContextValue => useContext(ViewFilterContext);

/**
 * Holds the view filter for everything inside it, and forgets tags that were
 * deleted each time the tag list arrives. Pruning waits for the first answer
 * only: an empty answer then means every tag is gone.
 */
export function ViewFilterProvider({ children }: { children: ReactNode }) {
  const [store] = useState(() => new ViewFilterStore());
  const snapshot = useSyncExternalStore(store.subscribe, store.get);
  const tags = useNoteTagsOnceRead();
  useEffect(() => {
    if (tags) store.prune(tags.map((t) => t.uuid));
  }, [store, tags]);
  const value = useMemo(
    () => ({ filter: snapshot.filter, recents: snapshot.recents, setFilter: store.setFilter, clear: store.clear }),
    [snapshot, store],
  );
  return <ViewFilterContext.Provider value={value}>{children}</ViewFilterContext.Provider>;
}
