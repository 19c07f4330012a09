import { describe, expect, it } from "vitest";
import { enterChoice, tagMenuView, type TagMenuMode } from "./tagMenu";

const tags = [
  { uuid: "ws", name: "Workshop" },
  { uuid: "w", name: "Work" },
  { uuid: "h", name: "Home" },
];

const names = (list: { name: string }[]) => list.map((t) => t.name);

describe("tagMenuView", () => {
  it.each([
    ["empty text shows every tag", "", "toggle", ["ws"], ["Workshop", "Work", "Home"], null],
    ["pick mode leaves out the assigned", "", "pick", ["ws"], ["Work", "Home"], null],
    ["the query is trimmed and lower-cased", "  WOR ", "toggle", [], ["Workshop", "Work"], "WOR"],
    ["an exact name offers no creation", "work", "toggle", [], ["Workshop", "Work"], null],
    ["an exact name assigned in pick mode still offers no creation", "home", "pick", ["h"], [], null],
    ["a new name is created as typed", "  Garden Shed ", "pick", [], [], "Garden Shed"],
    ["blank text offers nothing to create", "   ", "pick", [], ["Workshop", "Work", "Home"], null],
  ] as [string, string, TagMenuMode, string[], string[], string | null][])("%s", (_, text, mode, assigned, shown, createName) => {
    const view = tagMenuView(tags, new Set(assigned), text, mode);
    expect(names(view.shown)).toEqual(shown);
    expect(view.createName).toBe(createName);
  });
});

describe("enterChoice", () => {
  it.each([
    // Workshop comes first, but the tag typed is the one chosen
    ["the exact tag before a longer one, toggle", "work", "toggle", ["ws"], { kind: "choose", name: "Work" }],
    ["the exact tag before a longer one, pick", "work", "pick", ["ws"], { kind: "choose", name: "Work" }],
    ["the exact assigned tag in toggle mode (to remove it)", "work", "toggle", ["w"], { kind: "choose", name: "Work" }],
    ["a prefix of a name offers creation, and Enter creates", "ho", "pick", [], { kind: "create", name: "ho" }],
    ["a name only inside a longer one creates", "shop", "toggle", [], { kind: "create", name: "shop" }],
    ["an empty query chooses the first shown", "", "pick", ["ws"], { kind: "choose", name: "Work" }],
    ["the exact tag hidden as assigned in pick mode: the first shown", "work", "pick", ["w"], { kind: "choose", name: "Workshop" }],
    ["nothing shown and nothing to create", "home", "pick", ["h"], null],
    ["no tags at all and an empty query", "", "pick", ["ws", "w", "h"], null],
  ] as [string, string, TagMenuMode, string[], { kind: string; name: string } | null][])("%s", (_, text, mode, assigned, expected) => {
    const set = new Set(assigned);
    const choice = enterChoice(tagMenuView(tags, set, text, mode), set);
    const got = choice === null ? null : choice.kind === "choose" ? { kind: "choose", name: choice.tag.name } : choice;
    expect(got).toEqual(expected);
  });
});
