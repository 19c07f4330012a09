// The sections of the shown list: which pages are read, unread, archived.

import type { SavedPageDto } from "../client/types";

export interface Sections {
  live: SavedPageDto[];
  archived: SavedPageDto[];
  /** live pages not read, and those marked read a moment ago */
  unread: SavedPageDto[];
  completed: SavedPageDto[];
}

/** The pages split into their sections, each in the order given. */
export function splitSections(pages: readonly SavedPageDto[], recentlyCompleted: ReadonlySet<number>): Sections {
  const out: Sections = { live: [], archived: [], unread: [], completed: [] };
  for (const page of pages) {
    if (page.archivedAt !== null) {
      out.archived.push(page);
      continue;
    }
    out.live.push(page);
    (!page.completed || recentlyCompleted.has(page.id) ? out.unread : out.completed).push(page);
  }
  return out;
}

/** Whether the page has an offline copy worth offering: one exists and the page is not read yet. */
export const offersOffline = (page: SavedPageDto): boolean => page.contentStatus === "available" && !page.completed;
