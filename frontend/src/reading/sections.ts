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

export type ListItem =
  | { kind: "empty" }
  | { kind: "page"; page: SavedPageDto; inArchive: boolean }
  | { kind: "heading"; section: "completed" | "archived"; count: number; expanded: boolean };

/**
 * The rows of the shown list in drawing order, one flat run so that a long
 * list draws only what is in view: the empty note, the unread pages, then
 * each section's heading with its pages while it is expanded.
 */
export function listItems(
  sections: Sections,
  options: { hasPages: boolean; showArchived: boolean; completedExpanded: boolean; archivedExpanded: boolean },
): ListItem[] {
  const items: ListItem[] = [];
  if (!options.hasPages) items.push({ kind: "empty" });
  for (const page of sections.unread) items.push({ kind: "page", page, inArchive: false });
  const group = (section: "completed" | "archived", pages: SavedPageDto[], expanded: boolean) => {
    if (pages.length === 0) return;
    items.push({ kind: "heading", section, count: pages.length, expanded });
    if (expanded) for (const page of pages) items.push({ kind: "page", page, inArchive: section === "archived" });
  };
  group("completed", sections.completed, options.completedExpanded);
  if (options.showArchived) group("archived", sections.archived, options.archivedExpanded);
  return items;
}
