import { describe, expect, it } from "vitest";
import { appendOlderPage, mergeFirstPage, type LoadedHistory } from "./merge";
import { historyEntry } from "./testEntries";

/** Entries with the given ids, newest (highest) first. */
const ids = (from: number, to: number) => Array.from({ length: from - to + 1 }, (_, i) => historyEntry({ id: from - i }));
const idsOf = (loaded: LoadedHistory) => loaded.entries.map((e) => e.id);
const loaded = (from: number, to: number, exhausted = false): LoadedHistory => ({ entries: ids(from, to), exhausted });

describe("mergeFirstPage", () => {
  it("puts new entries on top of an overlapping load and keeps the older pages", () => {
    // three new changes on top of two loaded pages of 4
    const merged = mergeFirstPage(loaded(8, 1), ids(11, 8), 4);
    expect(idsOf(merged)).toEqual([11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
    expect(merged.exhausted).toBe(false);
  });

  it("keeps the older pages' exhausted flag when they reach the bottom", () => {
    expect(mergeFirstPage(loaded(8, 1, true), ids(9, 6), 4)).toEqual({ entries: ids(9, 1), exhausted: true });
  });

  it("replaces the list when more than a page came in between, so no gap is left", () => {
    const merged = mergeFirstPage(loaded(8, 1, true), ids(20, 17), 4);
    expect(merged).toEqual({ entries: ids(20, 17), exhausted: false });
  });

  it("takes a short page as the whole history", () => {
    expect(mergeFirstPage(loaded(8, 5), ids(3, 1), 4)).toEqual({ entries: ids(3, 1), exhausted: true });
    expect(mergeFirstPage(loaded(8, 5), ids(10, 8), 4)).toEqual({ entries: ids(10, 5), exhausted: true });
  });

  it("empties the list on an empty result", () => {
    expect(mergeFirstPage(loaded(8, 5), [], 4)).toEqual({ entries: [], exhausted: true });
  });

  it("starts an empty list with the page", () => {
    expect(mergeFirstPage({ entries: [], exhausted: false }, ids(4, 1), 4)).toEqual({ entries: ids(4, 1), exhausted: false });
  });
});

describe("appendOlderPage", () => {
  it.each<[string, number, number, number[], boolean]>([
    ["a full page", 4, 1, [8, 7, 6, 5, 4, 3, 2, 1], false],
    ["a short page ends it", 4, 3, [8, 7, 6, 5, 4, 3], true],
  ])("%s", (_case, from, to, expected, exhausted) => {
    const appended = appendOlderPage(loaded(8, 5), ids(from, to), 4);
    expect(idsOf(appended)).toEqual(expected);
    expect(appended.exhausted).toBe(exhausted);
  });

  it("does not repeat entries already loaded", () => {
    expect(idsOf(appendOlderPage(loaded(8, 5), ids(6, 3), 4))).toEqual([8, 7, 6, 5, 4, 3]);
  });
});
