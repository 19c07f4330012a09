import { describe, expect, it, vi } from "vitest";
import type { NoteTagDto } from "../client/types";
import { MODULES, type ModuleId } from "../shell/kit/modules";
import { fixedCommands, paletteView, tagCommands, type FixedActions, type PaletteCommand } from "./commands";

const actions = (): FixedActions => ({
  goTo: vi.fn(),
  openSearch: vi.fn(),
  toggleSplit: vi.fn(),
  startTour: vi.fn(),
  newNote: vi.fn(),
  addTodo: vi.fn(async () => {}),
  captureNote: vi.fn(async () => {}),
});

const ALL_IDS = MODULES.map((m) => m.id);
const NO_EMAIL = ALL_IDS.filter((id) => id !== "email");
const tag = (uuid: string, name: string, color: string | null = null) => ({ uuid, name, color }) as NoteTagDto;
const TAGS = [tag("A", "Alpha", "#e8590c"), tag("W", " Work ", null), tag("E", "   ")];

const inputs = (commands: PaletteCommand[]) => commands.map((c) => c.input);

function view(typed: string, visible: readonly ModuleId[] = ALL_IDS) {
  const fixed = fixedCommands(MODULES, actions());
  const tags = tagCommands(TAGS, { include: [], exclude: [] }, () => {});
  const v = paletteView(typed, fixed, tags, visible);
  if (v.kind !== "list") return v.kind;
  return { inputs: inputs(v.commands), selected: v.commands[v.preselected].label };
}

describe("paletteView", () => {
  it.each<[string, readonly ModuleId[], unknown]>([
    ["", ALL_IDS, "hint"],
    ["   ", ALL_IDS, "hint"],
    ["n", ALL_IDS, { inputs: ["n", "n n", "n c"], selected: "Go to Notes" }],
    [" N  N ", ALL_IDS, { inputs: ["n n"], selected: "New note" }],
    ["t", ALL_IDS, { inputs: ["t", "t n"], selected: "Go to Todo" }],
    ["e", ALL_IDS, { inputs: ["e"], selected: "Go to Email" }],
    ["e", NO_EMAIL, "unknown"],
    ["x", ALL_IDS, "unknown"],
    ["f", ALL_IDS, { inputs: ["f a", "f alp", "f w"], selected: "All — clear filter" }],
    ["f al", ALL_IDS, { inputs: ["f a", "f alp"], selected: "All — clear filter" }],
    ["f alp", ALL_IDS, { inputs: ["f alp"], selected: "Alpha" }],
    ["f w", ALL_IDS, { inputs: ["f w"], selected: " Work " }],
    ["f z", ALL_IDS, "unknown"],
  ])("%j → %j", (typed, visible, expected) => {
    expect(view(typed, visible)).toEqual(expected);
  });

  it("“?” lists every fixed command in order, then the filter help; hidden modules dropped", () => {
    expect(view("?", NO_EMAIL)).toEqual({
      inputs: ["a", "t", "r", "c", "p", "n", "h", "s", "v", "g", "n n", "t n", "n c", "f"],
      selected: "Go to Agenda",
    });
  });
});

describe("tagCommands", () => {
  it.each([
    [{ include: [], exclude: [] }, ["filter:all"]],
    [{ include: ["A"], exclude: [] }, ["filter:A"]],
    [{ include: ["A"], exclude: ["W"] }, []],
    [{ include: ["A", "W"], exclude: [] }, []],
  ])("filter %j marks %j active", (filter, active) => {
    const commands = tagCommands(TAGS, filter, () => {});
    expect(commands.filter((c) => c.active).map((c) => c.id)).toEqual(active);
  });

  it("sets a single-tag filter or clears it, keeping the focus, with the tag's colour or the muted one", () => {
    const setFilter = vi.fn();
    const [all, alpha, work] = tagCommands(TAGS, { include: ["W"], exclude: [] }, setFilter);
    expect([alpha.dot, work.dot]).toEqual(["#e8590c", "var(--muted-foreground, #888)"]);
    expect([all, alpha, work].every((c) => c.keepFocus)).toBe(true);
    for (const c of [alpha, all]) if (c.action.type === "run") c.action.run();
    expect(setFilter.mock.calls).toEqual([[{ include: ["A"], exclude: [] }], [{ include: [], exclude: [] }]]);
  });
});
