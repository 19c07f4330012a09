// The tour's steps and the tips, in their fixed order.

import type { ModuleId } from "../kit/modules";
import { DOCS_KEYBOARD, DOCS_VAULTS } from "./texts";

export interface TourStep {
  id: string;
  module?: ModuleId;
  anchor?: string;
  /** "center": narrow screens show the card without spotlight; "skip": left out there. */
  narrow?: "center" | "skip";
  title: string;
  body: string;
  docs?: string;
}

export const STEPS: readonly TourStep[] = [
  {
    id: "welcome",
    title: "Welcome to Qirō",
    body: "One calm workspace for your tasks, notes, projects, reading and calendar. This quick tour takes about a minute.",
  },
  {
    id: "rail",
    anchor: "rail",
    title: "Your apps",
    body: "Everything lives behind this rail — switch apps from the name at the top. Qirō remembers where you left off.",
  },
  {
    id: "todo",
    module: "todo",
    anchor: "todo-sidebar",
    narrow: "center",
    title: "Todo",
    body: "Organize tasks into lists, groups and sections. Tasks take subtasks, due dates and recurrence.",
  },
  {
    id: "notes",
    module: "notes",
    anchor: "notes-tree",
    narrow: "center",
    title: "Notes",
    body: "A tree of pages with a block editor — pages can hold databases and widgets, not just text.",
  },
  {
    id: "projects",
    module: "projects",
    anchor: "projects-outline",
    narrow: "center",
    title: "Projects",
    body: "Outline your work breakdown — Tab and Shift+Tab indent rows — and the Gantt view schedules it.",
  },
  {
    id: "reading",
    module: "reading",
    anchor: "reading-add",
    narrow: "center",
    title: "Reading",
    body: "Paste a URL to save it for later. The browser extension saves pages in one click.",
  },
  {
    id: "agenda",
    module: "agenda",
    anchor: "agenda-day",
    narrow: "center",
    title: "Agenda",
    body: "Your day at a glance — due tasks, events and notes from every app on one page.",
  },
  {
    id: "palette",
    title: "Command palette",
    body: "Press Ctrl+Space anywhere. Single letters jump between apps (t for Todo), and “t n” quick-adds a task.",
    docs: DOCS_KEYBOARD,
  },
  {
    id: "search",
    title: "Search everywhere",
    body: "Ctrl+F (⌘F on Mac) searches across every app at once.",
  },
  {
    id: "split",
    narrow: "skip",
    title: "Split view",
    body: "Work in two apps side by side — press “v” in the command palette, or use the app switcher.",
  },
  {
    id: "done",
    anchor: "settings",
    narrow: "center",
    title: "You’re all set",
    body: "Qirō will drop an occasional tip as you explore. Tune or turn that off any time under Settings → Tips & tour.",
  },
];

/** The steps shown on this screen: narrow screens leave out the "skip" ones. */
export function stepsFor(narrow: boolean): TourStep[] {
  return STEPS.filter((s) => !(narrow && s.narrow === "skip"));
}

/** The anchor a step spotlights here, if any (narrow "center" steps have none). */
export function anchorOf(step: TourStep, narrow: boolean): string | null {
  if (!step.anchor) return null;
  if (narrow && step.narrow === "center") return null;
  return step.anchor;
}

export interface Tip {
  id: string;
  /** A module id, or "any". */
  module: ModuleId | "any";
  only?: "wide" | "narrow";
  title: string;
  body: string;
  docs?: string;
}

export const TIPS: readonly Tip[] = [
  { id: "todo-subtasks", module: "todo", title: "Break tasks down", body: "Every task can hold subtasks — open a task and add them from its detail panel." },
  { id: "todo-recurrence", module: "todo", title: "Repeating tasks", body: "Due dates can repeat — set a recurrence when you pick the date and the task comes back on schedule." },
  { id: "todo-archive", module: "todo", title: "Done isn’t gone", body: "Completed and archived tasks are hidden, not deleted — toggle them from the buttons in the list header." },
  { id: "notes-quick-search", module: "notes", only: "wide", title: "Jump to any page", body: "Press Ctrl+K (⌘K on Mac) in Notes to jump to any page by name." },
  { id: "notes-databases", module: "notes", title: "More than text", body: "A notes page can hold databases and live widgets alongside its text blocks." },
  { id: "projects-indent", module: "projects", only: "wide", title: "Outline with the keyboard", body: "Tab indents an outline row under the one above; Shift+Tab promotes it back out." },
  { id: "projects-gantt", module: "projects", only: "wide", title: "See the schedule", body: "Open the Gantt pane to see your outline on a timeline — link tasks finish-to-start and dates roll up." },
  { id: "reading-extension", module: "reading", only: "wide", title: "Save from your browser", body: "Install the browser extension to save the page you’re on in one click." },
  { id: "calendar-quick-event", module: "calendar", only: "wide", title: "Quick events", body: "Create an event straight from the month grid — click a day and type." },
  { id: "calendar-day-sheet", module: "calendar", only: "narrow", title: "See a whole day", body: "A day only has room for a couple of chips — tap one to see everything on it." },
  { id: "agenda-hub", module: "agenda", title: "Start your day here", body: "Agenda gathers today’s events, due tasks, note todos and reading into one page — quick-add works right from it." },
  { id: "global-filter", module: "any", only: "wide", title: "Filter every app by tag", body: "Press Ctrl+Space then “f” to filter the whole suite to one tag — it follows you across apps." },
  { id: "global-split", module: "any", only: "wide", title: "Two apps at once", body: "Press “v” in the command palette to open a second app side by side." },
  { id: "global-vaults", module: "any", title: "Private, encrypted vaults", body: "Keep sensitive lists and pages in an end-to-end encrypted vault — set one up under Settings → Vaults.", docs: DOCS_VAULTS },
];
