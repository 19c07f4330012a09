// The palette's command language: the fixed commands, the tag filter
// commands and which of them a typed text lists.

import { Columns2, Compass, Funnel, Inbox, NotebookPen, Search, SquareCheckBig, X, type LucideIcon } from "lucide-react";
import type { NoteTagDto } from "../client/types";
import type { ModuleEntry, ModuleId } from "../shell/kit/modules";
import { NO_TAG_COLOR } from "../services/tags/tagColor";
import { EMPTY_FILTER, isEmptyFilter, type ViewFilter } from "../services/tags/viewFilter";
import { normalise, tagCodes } from "./tagCodes";

export type CommandAction =
  | { type: "run"; run: () => void }
  | { type: "compose"; placeholder: string; submit: (text: string) => Promise<unknown> }
  | { type: "expand"; text: string };

export interface PaletteCommand {
  id?: string;
  /** the key sequence shown and typed */
  input: string;
  label: string;
  icon?: LucideIcon;
  /** a tag's colour, drawn instead of an icon */
  dot?: string;
  /** the command exists only while this module is visible */
  moduleId?: ModuleId;
  active?: boolean;
  /** closing gives the focus back to where it was */
  keepFocus?: boolean;
  action: CommandAction;
}

export interface FixedActions {
  goTo(module: ModuleEntry): void;
  openSearch(): void;
  toggleSplit(): void;
  startTour(): void;
  newNote(): void;
  addTodo(text: string): Promise<unknown>;
  captureNote(text: string): Promise<unknown>;
}

const run = (fn: () => void): CommandAction => ({ type: "run", run: fn });

/** The fixed commands in their order: one "Go to" per module, then the rest. */
export function fixedCommands(modules: readonly ModuleEntry[], actions: FixedActions): PaletteCommand[] {
  const goTo = modules.map<PaletteCommand>((m) => ({
    id: `go:${m.id}`,
    input: m.id[0],
    label: `Go to ${m.label}`,
    icon: m.icon,
    moduleId: m.id,
    action: run(() => actions.goTo(m)),
  }));
  return [
    ...goTo,
    { id: "search", input: "s", label: "Search everywhere", icon: Search, action: run(actions.openSearch) },
    { id: "split", input: "v", label: "Toggle split view", icon: Columns2, action: run(actions.toggleSplit) },
    { id: "tour", input: "g", label: "Take the guided tour", icon: Compass, action: run(actions.startTour) },
    { id: "note:new", input: "n n", label: "New note", icon: NotebookPen, action: run(actions.newNote) },
    {
      id: "todo:inbox",
      input: "t n",
      label: "New todo in Inbox",
      icon: SquareCheckBig,
      action: { type: "compose", placeholder: "Todo title…", submit: actions.addTodo },
    },
    {
      id: "note:capture",
      input: "n c",
      label: "Capture to Inbox note",
      icon: Inbox,
      action: { type: "compose", placeholder: "Note text…", submit: actions.captureNote },
    },
  ];
}

/** Listed only in the full list: "f" opens the tag filters. */
export const FILTER_HELP: PaletteCommand = {
  id: "filter:help",
  input: "f",
  label: "Filter view by tag…",
  icon: Funnel,
  action: { type: "expand", text: "f " },
};

/** A tag filter command together with what "f <text>" is compared with. */
export interface TagCommand extends PaletteCommand {
  match: string;
}

/** "All — clear filter" and one command per tag whose key is not empty, each with its code. */
export function tagCommands(tags: readonly NoteTagDto[], filter: ViewFilter, setFilter: (f: ViewFilter) => void): TagCommand[] {
  const keyed = tags.map((tag) => ({ tag, key: normalise(tag.name) })).filter((t) => t.key !== "");
  const codes = tagCodes(["all", ...keyed.map((t) => t.key)]);
  const all: TagCommand = {
    id: "filter:all",
    match: "all",
    input: `f ${codes[0]}`,
    label: "All — clear filter",
    icon: X,
    active: isEmptyFilter(filter),
    keepFocus: true,
    action: run(() => setFilter(EMPTY_FILTER)),
  };
  return [
    all,
    ...keyed.map<TagCommand>(({ tag, key }, i) => ({
      id: `filter:${tag.uuid}`,
      match: key,
      input: `f ${codes[i + 1]}`,
      label: tag.name,
      dot: tag.color ?? NO_TAG_COLOR,
      active: filter.exclude.length === 0 && filter.include.length === 1 && filter.include[0] === tag.uuid,
      keepFocus: true,
      action: run(() => setFilter({ include: [tag.uuid], exclude: [] })),
    })),
  ];
}

export type PaletteView =
  | { kind: "hint" }
  | { kind: "unknown" }
  | { kind: "list"; commands: PaletteCommand[]; /** the row selected before any arrow or mouse */ preselected: number };

/** What the palette lists for the typed text. */
export function paletteView(
  typed: string,
  fixed: readonly PaletteCommand[],
  tags: readonly TagCommand[],
  visible: readonly ModuleId[],
): PaletteView {
  const text = normalise(typed);
  if (text === "") return { kind: "hint" };
  let found: readonly PaletteCommand[];
  if (text === "?") found = [...fixed, FILTER_HELP];
  else if (text === "f") found = tags;
  else if (text.startsWith("f ")) {
    const rest = text.slice(2);
    found = tags.filter((t) => t.match.startsWith(rest));
  } else found = fixed.filter((c) => c.input.startsWith(text));
  const commands = found.filter((c) => c.moduleId === undefined || visible.includes(c.moduleId));
  if (commands.length === 0) return { kind: "unknown" };
  const exact = commands.findIndex((c) => c.input === text);
  return { kind: "list", commands, preselected: exact < 0 ? 0 : exact };
}
