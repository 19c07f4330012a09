// The History screen's rules: which loaded changes a source filter keeps,
// how items fall into day sections, and where a row leads.

import type { HistoryEntryDto } from "../client/types";
import { localDate } from "../client/dates";
import { firstEntry, type FeedItem } from "../services/history/bursts";
import { entryTime } from "../services/history/time";
import type { Intent } from "../shell/kit/intents";
import { TODAY, YESTERDAY } from "./texts";

export type Source = "all" | "local" | "remote";

export const SOURCES: readonly { id: Source; label: string }[] = [
  { id: "all", label: "All changes" },
  { id: "local", label: "This device" },
  { id: "remote", label: "Other devices" },
];

/** The loaded changes a source keeps; it never loads anything itself. */
export function filterBySource(entries: readonly HistoryEntryDto[], source: Source): readonly HistoryEntryDto[] {
  if (source === "all") return entries;
  return entries.filter((e) => (e.origin === "remote") === (source === "remote"));
}

export interface DaySection {
  /** The local date "YYYY-MM-DD" of the section's items. */
  day: string;
  items: FeedItem[];
}

/** The local date of an item, from its newest entry's time. */
export function itemDay(item: FeedItem): string {
  return localDate(new Date(entryTime(firstEntry(item).opTimestamp)));
}

/** Consecutive items of one local day form a section, in the items' order. */
export function daySections(items: readonly FeedItem[]): DaySection[] {
  const sections: DaySection[] = [];
  for (const item of items) {
    const day = itemDay(item);
    const last = sections[sections.length - 1];
    if (last && last.day === day) last.items.push(item);
    else sections.push({ day, items: [item] });
  }
  return sections;
}

/** A section's heading: "Today", "Yesterday", else the long weekday, month and day in the user's locale. */
export function dayHeading(day: string, now: Date = new Date()): string {
  const [y, m, d] = day.split("-").map(Number);
  if (day === localDate(now)) return TODAY;
  if (day === localDate(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1))) return YESTERDAY;
  return new Date(y, m - 1, d).toLocaleDateString(undefined, { weekday: "long", month: "long", day: "numeric" });
}

export interface Destination {
  path: string;
  intent: Intent | null;
}

const PATHS: Partial<Record<string, string>> = {
  calendar: "/calendar",
  reading: "/reading",
  projects: "/projects",
  email: "/email",
};

/** Where pressing a row leads, decided by its newest entry; tag rows lead nowhere. */
export function destinationOf(item: FeedItem): Destination | null {
  const entry = firstEntry(item);
  const module = item.rendering.module;
  if (module === "notes") {
    const uuid = entry.entityType === "note_page" ? entry.entityUuid : entry.scopeUuid;
    return { path: "/notes", intent: uuid ? { kind: "notes:open-page", uuid } : null };
  }
  if (module === "todo") {
    const uuid = entry.entityType === "list" ? entry.entityUuid : entry.scopeUuid;
    return { path: "/todo", intent: uuid ? { kind: "todo:open-list", uuid } : null };
  }
  const path = PATHS[module];
  return path ? { path, intent: null } : null;
}
