// The one view filter of the window: kept in local storage so that it
// survives reloads, with up to three earlier filters to go back to.

import { readLocal, writeLocal } from "../storage";
import { VIEW_FILTER_KEY, VIEW_FILTER_RECENTS_KEY } from "./texts";
import {
  EMPTY_FILTER,
  filtersEqual,
  isEmptyFilter,
  pruneFilter,
  pruneRecents,
  pushRecent,
  readFilter,
  readRecents,
  type ViewFilter,
} from "./viewFilter";

export interface ViewFilterSnapshot {
  filter: ViewFilter;
  recents: readonly ViewFilter[];
}

export class ViewFilterStore {
  private snapshot: ViewFilterSnapshot;
  private readonly listeners = new Set<() => void>();

  /** Starts from what storage holds (unreadable values read as empty). */
  constructor() {
    this.snapshot = { filter: readFilter(readLocal(VIEW_FILTER_KEY)), recents: readRecents(readLocal(VIEW_FILTER_RECENTS_KEY)) };
  }

  get = (): ViewFilterSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Makes `next` current; an equal filter changes nothing; a non-empty replaced filter goes first in the recents. */
  setFilter = (next: ViewFilter): void => {
    const { filter, recents } = this.snapshot;
    if (filtersEqual(next, filter)) return;
    const value: ViewFilter = { include: [...next.include], exclude: [...next.exclude] };
    writeLocal(VIEW_FILTER_KEY, JSON.stringify(value));
    let nextRecents = recents;
    if (!isEmptyFilter(filter)) {
      nextRecents = pushRecent(recents, filter);
      writeLocal(VIEW_FILTER_RECENTS_KEY, JSON.stringify(nextRecents));
    }
    this.update({ filter: value, recents: nextRecents });
  };

  /** Empties the filter (which puts the cleared one first among the recents). */
  clear = (): void => this.setFilter(EMPTY_FILTER);

  /** Forgets tags that no longer exist, in the filter and in the recents, writing back what changed. */
  prune = (tagUuids: Iterable<string>): void => {
    const tags = new Set(tagUuids);
    const filter = pruneFilter(this.snapshot.filter, tags);
    const recents = pruneRecents(this.snapshot.recents, tags);
    if (filter !== this.snapshot.filter) writeLocal(VIEW_FILTER_KEY, JSON.stringify(filter));
    if (recents !== this.snapshot.recents) writeLocal(VIEW_FILTER_RECENTS_KEY, JSON.stringify(recents));
    if (filter !== this.snapshot.filter || recents !== this.snapshot.recents) this.update({ filter, recents });
  };

  private update(snapshot: ViewFilterSnapshot) {
    this.snapshot = snapshot;
    for (const listener of [...this.listeners]) listener();
  }
}
