import { describe, expect, it } from "vitest";
import {
  effectiveTags,
  eventPredicate,
  listTreePredicate,
  matchesFilter,
  notePagePredicate,
  ownTagsPredicate,
  projectItemPredicate,
  savedPagePredicate,
  sectionPredicate,
  taskPredicate,
  todoTaskPredicate,
  visibleInTree,
  type TagLink,
} from "./predicates";
import type { ViewFilter } from "./viewFilter";

const f = (include: string[], exclude: string[] = []): ViewFilter => ({ include, exclude });
const link = (entityKind: string, entityUuid: string, tagUuid: string): TagLink => ({ entityKind, entityUuid, tagUuid });
const set = (...tags: string[]) => new Set(tags);

describe("matchesFilter", () => {
  it.each([
    ["empty filter passes untagged", set(), f([]), true],
    ["empty include passes anything not excluded", set("x"), f([], ["B"]), true],
    ["an excluded tag fails", set("B"), f([], ["B"]), false],
    ["exclude beats include", set("A", "B"), f(["A"], ["B"]), false],
    ["one of the included tags is enough", set("C"), f(["A", "C"]), true],
    ["without an included tag it fails", set("x"), f(["A"]), false],
    ["untagged fails an include", set(), f(["A"]), false],
  ])("%s", (_, tags, filter, pass) => {
    expect(matchesFilter(tags, filter)).toBe(pass);
  });
});

describe("effectiveTags", () => {
  const own = new Map([
    ["root", set("R")],
    ["mid", set("M")],
    ["a", set("A")],
    ["b", set("B")],
  ]);

  it("collects tags up to the root", () => {
    const tags = effectiveTags(
      [
        { uuid: "root", parentUuid: null },
        { uuid: "mid", parentUuid: "root" },
        { uuid: "leaf", parentUuid: "mid" },
      ],
      own,
    );
    expect([...tags("leaf")].sort()).toEqual(["M", "R"]);
    expect([...tags("mid")].sort()).toEqual(["M", "R"]);
    expect([...tags("root")]).toEqual(["R"]);
  });

  it("stops at a parent outside the tree", () => {
    const tags = effectiveTags([{ uuid: "mid", parentUuid: "root" }], own);
    expect([...tags("mid")]).toEqual(["M"]);
  });

  it("a loop of parent links ends, each member carrying the loop's tags", () => {
    const nodes = [
      { uuid: "a", parentUuid: "b" },
      { uuid: "b", parentUuid: "a" },
      { uuid: "child", parentUuid: "a" },
    ];
    const fromChild = effectiveTags(nodes, own);
    expect([...fromChild("child")].sort()).toEqual(["A", "B"]);
    expect([...fromChild("b")].sort()).toEqual(["A", "B"]);
    const fromA = effectiveTags(nodes, own);
    expect([...fromA("a")].sort()).toEqual(["A", "B"]);
    expect([...fromA("child")].sort()).toEqual(["A", "B"]);
  });

  it("a node that is its own parent ends", () => {
    const tags = effectiveTags([{ uuid: "a", parentUuid: "a" }], own);
    expect([...tags("a")]).toEqual(["A"]);
  });

  it("a deep chain is walked once, not once per node", () => {
    const nodes = Array.from({ length: 5000 }, (_, i) => ({ uuid: `n${i}`, parentUuid: i === 0 ? null : `n${i - 1}` }));
    const tags = effectiveTags(nodes, new Map([["n0", set("T")]]));
    for (let i = nodes.length - 1; i >= 0; i--) expect(tags(`n${i}`).has("T")).toBe(true);
  });
});

describe("visibleInTree", () => {
  const nodes = [
    { uuid: "root", parentUuid: null },
    { uuid: "mid", parentUuid: "root" },
    { uuid: "leaf", parentUuid: "mid" },
    { uuid: "other", parentUuid: "root" },
  ];
  const own = (u: string) => (u === "leaf" ? set("A") : set());

  it("shows matches and their ancestors only", () => {
    expect(visibleInTree(nodes, own, f(["A"]))).toEqual(set("leaf", "mid", "root"));
  });

  it("puts no restriction for an empty filter", () => {
    expect(visibleInTree(nodes, own, f([]))).toBeNull();
  });

  it("ends on a loop of parent links", () => {
    const loop = [
      { uuid: "a", parentUuid: "b" },
      { uuid: "b", parentUuid: "a" },
    ];
    expect(visibleInTree(loop, (u) => (u === "a" ? set("A") : set()), f(["A"]))).toEqual(set("a", "b"));
  });
});

// lists: home (1) > work (2) > deep (3); errands (4) at the top
const lists = [
  { id: 1, uuid: "home", parentId: null },
  { id: 2, uuid: "work", parentId: 1 },
  { id: 3, uuid: "deep", parentId: 2 },
  { id: 4, uuid: "errands", parentId: null },
];
const sections = [
  { id: 10, uuid: "s-work", listId: 2 },
  { id: 11, uuid: "s-plain", listId: 2 },
];
const links = [
  link("list", "home", "A"),
  link("task", "t-b", "B"),
  link("task", "t-ab", "A"),
  link("task", "t-ab", "B"),
  link("section", "s-work", "S"),
  link("list", "errands", "E"),
];

describe("taskPredicate", () => {
  it.each([
    ["include A passes an untagged task whose ancestor list has A", { uuid: "t-0", listId: 3 }, f(["A"]), true],
    ["include A fails an untagged task of another list", { uuid: "t-0", listId: 4 }, f(["A"]), false],
    ["exclude B beats include A", { uuid: "t-b", listId: 2 }, f(["A"], ["B"]), false],
    ["exclude B beats the task's own A", { uuid: "t-ab", listId: 4 }, f(["A"], ["B"]), false],
    ["an empty filter passes all", { uuid: "t-b", listId: 4 }, f([]), true],
    ["a task of a missing list counts its own tags", { uuid: "t-b", listId: 99 }, f(["B"]), true],
  ])("%s", (_, task, filter, pass) => {
    expect(taskPredicate(lists, links, filter)(task)).toBe(pass);
  });

  it("a loop of parent lists ends", () => {
    const looped = [
      { id: 1, uuid: "x", parentId: 2 },
      { id: 2, uuid: "y", parentId: 1 },
    ];
    expect(taskPredicate(looped, [link("list", "y", "A")], f(["A"]))({ uuid: "t", listId: 1 })).toBe(true);
  });
});

describe("todoTaskPredicate and sectionPredicate", () => {
  it.each([
    ["a task in a tagged section", { uuid: "t-0", listId: 2, sectionId: 10 }, f(["S"]), true],
    ["a task in an untagged section", { uuid: "t-0", listId: 2, sectionId: 11 }, f(["S"]), false],
    ["a task without section takes its list's tags", { uuid: "t-0", listId: 2, sectionId: null }, f(["A"]), true],
    ["a sectioned task still has the list's tags", { uuid: "t-0", listId: 2, sectionId: 10 }, f(["A"]), true],
    ["a task of an unknown section takes its list's tags", { uuid: "t-0", listId: 2, sectionId: 77 }, f(["A"]), true],
    ["excluding the section's tag hides its tasks", { uuid: "t-0", listId: 2, sectionId: 10 }, f([], ["S"]), false],
  ])("%s", (_, task, filter, pass) => {
    expect(todoTaskPredicate(lists, sections, links, filter)(task)).toBe(pass);
  });

  it.each([
    ["a section with the tag", 10, f(["S"]), true],
    ["a section whose list has the tag", 11, f(["A"]), true],
    ["a section without it", 11, f(["S"]), false],
  ])("%s", (_, id, filter, pass) => {
    expect(sectionPredicate(lists, sections, links, filter)({ id })).toBe(pass);
  });
});

describe("listTreePredicate", () => {
  it("shows lists whose inherited tags pass and their ancestors", () => {
    const pass = listTreePredicate(lists, [link("list", "work", "W")], f(["W"]));
    expect(lists.map((l) => pass(l.uuid))).toEqual([true, true, true, false]);
  });

  it("excluding a parent's tag hides its sub-lists too", () => {
    const pass = listTreePredicate(lists, links, f([], ["A"]));
    expect(lists.map((l) => pass(l.uuid))).toEqual([false, false, false, true]);
  });
});

describe("events, saved pages, reading lists, projects", () => {
  const eventLinks = [link("calendar", "cal", "C"), link("event", "e1", "X"), link("saved_page", "p1", "P"), link("reading_list", "rl", "R")];
  it.each([
    ["an event of a tagged calendar", { uuid: "e0", calendarId: 1 }, f(["C"]), true],
    ["an event tagged itself", { uuid: "e1", calendarId: 2 }, f(["X"]), true],
    ["an event of another calendar", { uuid: "e0", calendarId: 2 }, f(["C"]), false],
  ])("%s", (_, event, filter, pass) => {
    expect(eventPredicate([{ id: 1, uuid: "cal" }, { id: 2, uuid: "plain" }], eventLinks, filter)(event)).toBe(pass);
  });

  it.each([
    ["a page of a tagged reading list", { uuid: "p0", readingListId: 5 }, f(["R"]), true],
    ["a page tagged itself excluded", { uuid: "p1", readingListId: 5 }, f([], ["P"]), false],
  ])("%s", (_, page, filter, pass) => {
    expect(savedPagePredicate([{ id: 5, uuid: "rl" }], eventLinks, filter)(page)).toBe(pass);
  });

  it("reading lists and projects count their own tags only", () => {
    expect(ownTagsPredicate("reading_list", eventLinks, f(["R"]))({ uuid: "rl" })).toBe(true);
    expect(ownTagsPredicate("project", eventLinks, f(["R"]))({ uuid: "rl" })).toBe(false);
  });
});

describe("projectItemPredicate and notePagePredicate", () => {
  const items = [
    { uuid: "phase", parentUuid: null },
    { uuid: "step", parentUuid: "phase" },
    { uuid: "lone", parentUuid: null },
  ];

  it("an item shows with its tagged ancestor or a tagged project", () => {
    const byItem = projectItemPredicate("proj", items, [link("project_item", "phase", "A")], f(["A"]));
    expect(items.map((i) => byItem(i.uuid))).toEqual([true, true, false]);
    const byProject = projectItemPredicate("proj", items, [link("project", "proj", "A")], f(["A"]));
    expect(items.map((i) => byProject(i.uuid))).toEqual([true, true, true]);
  });

  it("a tagged sub-page keeps its parent visible", () => {
    const pass = notePagePredicate(items, [{ pageUuid: "step", tagUuid: "A" }], f(["A"]));
    expect(items.map((i) => pass(i.uuid))).toEqual([true, true, false]);
  });
});
