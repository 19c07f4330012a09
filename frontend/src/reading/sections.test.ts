import { describe, expect, it } from "vitest";
import type { SavedPageDto } from "../client/types";
import { listItems, offersOffline, splitSections } from "./sections";

function page(id: number, over: Partial<SavedPageDto> = {}): SavedPageDto {
  return {
    id,
    uuid: `p${id}`,
    readingListId: 1,
    url: `https://x.com/${id}`,
    title: `Page ${id}`,
    excerpt: null,
    completed: false,
    completedAt: null,
    archivedAt: null,
    contentStatus: null,
    favicon: null,
    ...over,
  };
}

const ids = (pages: SavedPageDto[]) => pages.map((p) => p.id);

describe("splitSections", () => {
  const pages = [
    page(1),
    page(2, { completed: true }),
    page(3, { completed: true }),
    page(4, { archivedAt: "2026-01-01 10:00:00" }),
    page(5, { archivedAt: "2026-01-01 10:00:00", completed: true }),
  ];
  it.each([
    ["nothing recently read", [], { live: [1, 2, 3], archived: [4, 5], unread: [1], completed: [2, 3] }],
    ["a page read a moment ago stays unread", [3], { live: [1, 2, 3], archived: [4, 5], unread: [1, 3], completed: [2] }],
    ["a recently read archived page stays archived", [5], { live: [1, 2, 3], archived: [4, 5], unread: [1], completed: [2, 3] }],
    ["an unknown id changes nothing", [99], { live: [1, 2, 3], archived: [4, 5], unread: [1], completed: [2, 3] }],
  ])("%s", (_, recent, expected) => {
    const s = splitSections(pages, new Set(recent));
    expect({ live: ids(s.live), archived: ids(s.archived), unread: ids(s.unread), completed: ids(s.completed) }).toEqual(expected);
  });

  it("keeps the order given", () => {
    expect(ids(splitSections([page(9), page(3), page(7)], new Set()).unread)).toEqual([9, 3, 7]);
  });
});

describe("offersOffline", () => {
  it.each([
    ["a copy, unread", { contentStatus: "available" }, true],
    ["a copy, read", { contentStatus: "available", completed: true }, false],
    ["no copy yet", { contentStatus: "pending" }, false],
    ["no status", {}, false],
  ])("%s", (_, over, expected) => {
    expect(offersOffline(page(1, over as Partial<SavedPageDto>))).toBe(expected);
  });
});

describe("listItems", () => {
  const s = splitSections([page(1), page(2, { completed: true }), page(3, { archivedAt: "2026-01-01 10:00:00" })], new Set());
  const draw = (over: Partial<Parameters<typeof listItems>[1]> = {}) =>
    listItems(s, { hasPages: true, showArchived: true, completedExpanded: true, archivedExpanded: true, ...over }).map((i) =>
      i.kind === "page" ? `${i.page.id}${i.inArchive ? "a" : ""}` : i.kind === "heading" ? `${i.section}(${i.count})` : "empty",
    );
  it.each([
    ["everything open", {}, ["1", "completed(1)", "2", "archived(1)", "3a"]],
    ["archive hidden", { showArchived: false }, ["1", "completed(1)", "2"]],
    ["completed collapsed", { completedExpanded: false }, ["1", "completed(1)", "archived(1)", "3a"]],
    ["archived collapsed", { archivedExpanded: false }, ["1", "completed(1)", "2", "archived(1)"]],
  ])("%s", (_, over, expected) => {
    expect(draw(over)).toEqual(expected);
  });

  it("a list without pages: only the note", () => {
    expect(listItems(splitSections([], new Set()), { hasPages: false, showArchived: true, completedExpanded: true, archivedExpanded: true })).toEqual([
      { kind: "empty" },
    ]);
  });
});
