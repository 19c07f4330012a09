import { describe, expect, it } from "vitest";
import { bestHitPerPage, searchShortcut, tagMatches } from "./search";
import { TEXTS } from "./texts";

const hit = (pageUuid: string, rank: number, blockUuid: string | null = null) => ({ pageUuid, rank, blockUuid });

describe("bestHitPerPage", () => {
  it.each([
    ["one page found many times is listed once, at its best rank", [hit("a", -1, "1"), hit("a", -5, "2"), hit("b", -3), hit("a", -2, "3")], [["a", "2"], ["b", null]]],
    ["ties keep the first hit of the page", [hit("a", -2, "1"), hit("a", -2, "2")], [["a", "1"]]],
    ["equal ranks keep page order", [hit("b", -1), hit("a", -1)], [["b", null], ["a", null]]],
    ["sorted by rank ascending", [hit("a", -1), hit("b", -9), hit("c", -4)], [["b", null], ["c", null], ["a", null]]],
    ["no hits", [], []],
  ])("%s", (_name, hits, expected) => {
    expect(bestHitPerPage(hits).map((h) => [h.pageUuid, h.blockUuid])).toEqual(expected);
  });

  it("leaves out pages a tag match listed already", () => {
    expect(bestHitPerPage([hit("a", -1), hit("b", -2)], new Set(["b"])).map((h) => h.pageUuid)).toEqual(["a"]);
  });
});

describe("tagMatches", () => {
  const tags = [
    { uuid: "t1", name: "Work", color: "#e8590c" },
    { uuid: "t2", name: "Homework", color: null },
    { uuid: "t3", name: "Travel", color: "#1a73e8" },
  ];
  const links = [
    { pageUuid: "p1", tagUuid: "t2" },
    { pageUuid: "p2", tagUuid: "t1" },
    { pageUuid: "p1", tagUuid: "t1" },
    { pageUuid: "gone", tagUuid: "t1" },
    { pageUuid: "p3", tagUuid: "t3" },
  ];
  const pages = [{ uuid: "p1" }, { uuid: "p2" }, { uuid: "p3" }];
  it.each([
    ["in tag order, each page once, missing pages skipped", "work", [["p2", "Work"], ["p1", "Work"]]],
    ["trimmed and case-blind", "  TRAV ", [["p3", "Travel"]]],
    ["an empty query matches nothing", "   ", []],
    ["no tag holds the text", "zzz", []],
  ])("%s", (_name, query, expected) => {
    expect(tagMatches(query, tags, links, pages).map((m) => [m.page.uuid, m.tagName])).toEqual(expected);
  });
});

describe("texts with counts", () => {
  it.each([
    [0, "0 items"],
    [1, "1 item"],
    [2, "2 items"],
  ])("itemCount(%i)", (n, text) => expect(TEXTS.itemCount(n)).toBe(text));

  it.each([
    ["Work", 0, 'Delete tag "Work"?'],
    ["Work", 1, 'Delete tag "Work"? It will be removed from 1 page.'],
    ["Work", 2, 'Delete tag "Work"? It will be removed from 2 pages.'],
  ])("deleteTagQuestion(%s, %i)", (name, n, text) => expect(TEXTS.deleteTagQuestion(name, n)).toBe(text));

  it.each([
    ["MacIntel", "⌘K"],
    ["macOS", "⌘K"],
    ["Linux x86_64", "Ctrl+K"],
    ["Win32", "Ctrl+K"],
  ])("searchShortcut(%s)", (platform, label) => expect(searchShortcut(platform)).toBe(label));
});
