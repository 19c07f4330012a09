// Grouping of note edits: typing in a page records one change per block
// save, so a page's edits made close together are shown as one item.

import type { HistoryEntryDto } from "../../client/types";
import { quote, renderEntry, type Rendering } from "./render";
import { entryTime } from "./time";

/** Edits of one page stay in one burst while each is this close to the burst's oldest so far. */
export const BURST_GAP_MS = 300_000;

export type FeedItem =
  | { kind: "op"; key: string; entry: HistoryEntryDto; rendering: Rendering }
  | { kind: "burst"; key: string; pageUuid: string; entries: HistoryEntryDto[]; rendering: Rendering };

/** The item's newest entry, which decides its place, its day and where it leads. */
export function firstEntry(item: FeedItem): HistoryEntryDto {
  return item.kind === "op" ? item.entry : item.entries[0];
}

function renderBurst(entries: HistoryEntryDto[]): Rendering {
  if (entries.length === 1) return renderEntry(entries[0]);
  const newest = entries[0];
  const label = newest.scopeLabel || newest.entityLabel;
  return { text: `Edited ${label ? quote(label) : "a page"} (${entries.length} changes)`, module: "notes", scope: null };
}

/**
 * The entries (newest first) as feed items, in one pass with one open burst
 * per page: a page's note edit joins that page's open burst when it is at
 * most five minutes from the burst's oldest entry, else it starts a new one.
 * A burst keeps the place of its newest entry, so other changes may sit
 * between its entries in time.
 */
export function groupBursts(entries: readonly HistoryEntryDto[]): FeedItem[] {
  const items: FeedItem[] = [];
  const open = new Map<string, { entries: HistoryEntryDto[]; oldest: number }>();
  for (const entry of entries) {
    const page = entry.entityType === "note_block" ? entry.scopeUuid : null;
    if (!page) {
      items.push({ kind: "op", key: `op-${entry.id}`, entry, rendering: renderEntry(entry) });
      continue;
    }
    const time = entryTime(entry.opTimestamp);
    const burst = open.get(page);
    if (burst && Math.abs(time - burst.oldest) <= BURST_GAP_MS) {
      burst.entries.push(entry);
      burst.oldest = time;
      continue;
    }
    const started = { entries: [entry], oldest: time };
    open.set(page, started);
    // The burst's entries grow in place; its sentence is written once all have joined.
    items.push({ kind: "burst", key: `burst-${entry.id}`, pageUuid: page, entries: started.entries, rendering: renderEntry(entry) });
  }
  return items.map((item) => (item.kind === "burst" && item.entries.length > 1 ? { ...item, rendering: renderBurst(item.entries) } : item));
}
