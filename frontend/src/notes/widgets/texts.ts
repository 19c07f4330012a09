// The widget view's texts, and the page groups of the reference picker.
import type { NotePageDto } from "../../client/types";
import { pageTitle } from "../texts";

export const WIDGET_TEXTS = {
  editSource: "Edit widget source",
  editSourceTip: "Edit source",
  emptyWidget: "empty widget",
  syntax: (message: string) => `syntax: ${message}`,
  placeholder: "material_percent = todo_done / todo_total\nprogress_bar(material_percent)",
  sourceLabel: "Widget source",
  insertReference: "Insert reference (Ctrl+Space)",
  pickerLabel: "Insert reference",
  pagePlaceholder: "Reference a page…",
  variablePlaceholder: (title: string) => `Variable on "${title}"…`,
  backToPages: "Back to pages",
  loadingVariables: "Loading variables…",
  noVariables: "No variables defined on this page",
  builtins: "Built-ins",
  noPages: "No pages match",
  siblings: "Siblings",
  children: "Children",
  allPages: "All pages",
  barColour: "Bar colour",
  setColour: (name: string) => `Set colour ${name}`,
  renameHint: (name: string, title: string) => `${name} → ${title}`,
  renameTip: (name: string, title: string) => `The page you referenced as "${name}" is now titled "${title}". Click to update the source.`,
  loadingWidget: "Loading…",
} as const;

/** The picker's page groups for a query: siblings, children, then the rest, each sorted by title; empty groups left out. */
export function pickerGroups(pages: readonly NotePageDto[], pageUuid: string, query: string): { label: string; pages: NotePageDto[] }[] {
  const current = pages.find((p) => p.uuid === pageUuid);
  const q = query.toLowerCase();
  const matching = pages.filter((p) => p.uuid !== pageUuid && pageTitle(p.title).toLowerCase().includes(q));
  const sortKey = (p: NotePageDto) => p.title || "~";
  const sorted = (list: NotePageDto[]) => list.sort((a, b) => sortKey(a).localeCompare(sortKey(b)));
  const siblings = matching.filter((p) => current !== undefined && p.parentUuid === current.parentUuid);
  const children = matching.filter((p) => p.parentUuid === pageUuid);
  const rest = matching.filter((p) => !siblings.includes(p) && !children.includes(p));
  return [
    { label: WIDGET_TEXTS.siblings, pages: sorted(siblings) },
    { label: WIDGET_TEXTS.children, pages: sorted(children) },
    { label: WIDGET_TEXTS.allPages, pages: sorted(rest) },
  ].filter((g) => g.pages.length > 0);
}
