// Folded section headings of a dashboard, kept on this device per view, and
// the sections the widget list falls into with those folds applied.

import { readLocal, removeLocal, writeLocal } from "../../services/storage";
import type { HeadingWidget, Widget } from "./config";

export const foldKey = (viewUuid: string): string => `qiro_notes_dash_folds_${viewUuid}`;

/** The folded heading ids of a view; unreadable content is no folds. */
export function readFolds(viewUuid: string): Set<string> {
  try {
    const value: unknown = JSON.parse(readLocal(foldKey(viewUuid)) ?? "[]");
    return new Set(Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : []);
  } catch {
    return new Set();
  }
}

/** Stores the folds; no folds removes the key. */
export function writeFolds(viewUuid: string, folds: ReadonlySet<string>): void {
  if (folds.size === 0) removeLocal(foldKey(viewUuid));
  else writeLocal(foldKey(viewUuid), JSON.stringify([...folds]));
}

export interface Section {
  /** none for the widgets before the first heading */
  heading: HeadingWidget | null;
  folded: boolean;
  /** the visible widgets other than headings, in order */
  widgets: Widget[];
  /** how many widgets, headings included, the folds hide in this section */
  hidden: number;
}

/**
 * The sections of the list under the folds. A folded heading hides what
 * follows up to the next heading of its level or a higher one, so a level-2
 * fold also hides the level-3 headings under it. `valid` holds the folds met
 * on the walk, those inside a hidden run included.
 */
export function foldSections(widgets: readonly Widget[], folds: ReadonlySet<string>): { sections: Section[]; valid: string[] } {
  const sections: Section[] = [];
  const valid: string[] = [];
  let hiddenBelow: number | null = null;
  let current: Section | null = null;
  for (const widget of widgets) {
    const heading = widget.type === "heading" ? widget : null;
    if (heading && hiddenBelow !== null && heading.level <= hiddenBelow) hiddenBelow = null;
    const hidden = hiddenBelow !== null;
    const folded = heading !== null && folds.has(heading.id);
    if (folded) valid.push(heading.id);
    if (hidden) {
      current ??= pushSection(sections, null, false);
      current.hidden++;
    } else if (heading) {
      current = pushSection(sections, heading, folded);
      if (folded) hiddenBelow = heading.level;
    } else {
      current ??= pushSection(sections, null, false);
      current.widgets.push(widget);
    }
  }
  return { sections, valid };
}

function pushSection(sections: Section[], heading: HeadingWidget | null, folded: boolean): Section {
  const section: Section = { heading, folded, widgets: [], hidden: 0 };
  sections.push(section);
  return section;
}

/** The stored folds to keep: the valid ones when their number differs from what is stored, else none to change. */
export function cleanedFolds(stored: ReadonlySet<string>, valid: readonly string[]): Set<string> | null {
  return valid.length === stored.size ? null : new Set(valid);
}
