import { describe, expect, it } from "vitest";
import { VIEW_FILTER_KEY, VIEW_FILTER_RECENTS_KEY } from "./texts";
import { filtersEqual, pruneRecents, readFilter, readRecents, withTagState, nextTagState, type ViewFilter } from "./viewFilter";
import { ViewFilterStore } from "./viewFilterStore";

const f = (include: string[], exclude: string[] = []): ViewFilter => ({ include, exclude });
const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? "null");

describe("readFilter", () => {
  it.each([
    ["absent", null, f([])],
    ["not JSON", "{include", f([])],
    ["a number", "5", f([])],
    ["an array", "[]", f([])],
    ["null", "null", f([])],
    ["a text", '"a"', f([])],
    ["only text members count", '{"include":[1,"x"]}', f(["x"])],
    ["lists that are not lists are empty", '{"include":"a","exclude":{"0":"b"}}', f([])],
    ["a whole filter", '{"include":["a"],"exclude":["b","c"],"other":1}', f(["a"], ["b", "c"])],
  ])("%s: %j", (_, text, filter) => {
    expect(readFilter(text)).toEqual(filter);
  });
});

describe("readRecents", () => {
  it.each([
    ["not an array", '{"include":["a"]}', []],
    ["not JSON", "[", []],
    ["empty and unreadable members are dropped", '[5, {"include":[]}, {"include":["a"]}, "x", {"exclude":["b"]}]', [f(["a"]), f([], ["b"])]],
    ["only the first three count", '[{"include":["a"]},{"include":["b"]},{"include":["c"]},{"include":["d"]}]', [f(["a"]), f(["b"]), f(["c"])]],
  ])("%s", (_, text, recents) => {
    expect(readRecents(text)).toEqual(recents);
  });
});

describe("filtersEqual", () => {
  it.each([
    ["same order", f(["a", "b"], ["c"]), f(["a", "b"], ["c"]), true],
    ["other order", f(["b", "a"]), f(["a", "b"]), true],
    ["a tag included in one, excluded in the other", f(["a"]), f([], ["a"]), false],
    ["different lengths", f(["a"]), f(["a", "b"]), false],
    ["a repeat does not stand for another member", f(["a", "a"]), f(["a", "b"]), false],
    ["both empty", f([]), f([]), true],
  ])("%s", (_, a, b, equal) => {
    expect(filtersEqual(a, b)).toBe(equal);
    expect(filtersEqual(b, a)).toBe(equal);
  });
});

describe("the filter store", () => {
  it("after five filters the recents hold the fourth, third and second", () => {
    const store = new ViewFilterStore();
    for (const tag of ["1", "2", "3", "4", "5"]) store.setFilter(f([tag]));
    expect(store.get().filter).toEqual(f(["5"]));
    expect(store.get().recents).toEqual([f(["4"]), f(["3"]), f(["2"])]);
    expect(stored(VIEW_FILTER_RECENTS_KEY)).toEqual([f(["4"]), f(["3"]), f(["2"])]);
    expect(stored(VIEW_FILTER_KEY)).toEqual(f(["5"]));
  });

  it("clearing puts the cleared filter first and empties the filter", () => {
    const store = new ViewFilterStore();
    store.setFilter(f(["a"]));
    store.setFilter(f(["b"], ["c"]));
    store.clear();
    expect(store.get().filter).toEqual(f([]));
    expect(store.get().recents).toEqual([f(["b"], ["c"]), f(["a"])]);
    expect(stored(VIEW_FILTER_KEY)).toEqual(f([]));
  });

  it("a filter going back into the recents moves to the front without a repeat", () => {
    const store = new ViewFilterStore();
    store.setFilter(f(["a"]));
    store.setFilter(f(["b"]));
    store.setFilter(f(["a"]));
    store.setFilter(f(["c"]));
    expect(store.get().recents).toEqual([f(["a"]), f(["b"])]);
  });

  it("setting an equal filter (in another order) changes and writes nothing", () => {
    const store = new ViewFilterStore();
    store.setFilter(f(["a", "b"]));
    localStorage.clear();
    let calls = 0;
    store.subscribe(() => calls++);
    store.setFilter(f(["b", "a"]));
    expect(calls).toBe(0);
    expect(localStorage.length).toBe(0);
    expect(store.get().recents).toEqual([]);
  });

  it("starts from storage, reading unreadable values as empty", () => {
    localStorage.setItem(VIEW_FILTER_KEY, '{"include":["a"],"exclude":[3]}');
    localStorage.setItem(VIEW_FILTER_RECENTS_KEY, "oops");
    const store = new ViewFilterStore();
    expect(store.get()).toEqual({ filter: f(["a"]), recents: [] });
  });

  it("pruning drops deleted tags from the filter and the recents, merging recents that became equal", () => {
    localStorage.setItem(VIEW_FILTER_KEY, JSON.stringify(f(["a", "gone"], ["gone2"])));
    localStorage.setItem(VIEW_FILTER_RECENTS_KEY, JSON.stringify([f(["b", "gone"]), f(["gone"]), f(["b"])]));
    const store = new ViewFilterStore();
    store.prune(["a", "b"]);
    expect(store.get()).toEqual({ filter: f(["a"]), recents: [f(["b"])] });
    expect(stored(VIEW_FILTER_KEY)).toEqual(f(["a"]));
    expect(stored(VIEW_FILTER_RECENTS_KEY)).toEqual([f(["b"])]);
  });

  it("pruning with no tags left empties the filter", () => {
    const store = new ViewFilterStore();
    store.setFilter(f(["a"]));
    store.prune([]);
    expect(store.get().filter).toEqual(f([]));
    expect(stored(VIEW_FILTER_KEY)).toEqual(f([]));
  });

  it("pruning that drops nothing writes nothing", () => {
    const store = new ViewFilterStore();
    store.setFilter(f(["a"]));
    localStorage.clear();
    store.prune(["a", "b"]);
    expect(localStorage.length).toBe(0);
  });
});

describe("pruneRecents", () => {
  it("keeps repeats that were stored when nothing changed", () => {
    const recents = [f(["a"]), f(["a"])];
    expect(pruneRecents(recents, new Set(["a"]))).toBe(recents);
  });
});

describe("tag states", () => {
  it.each([
    ["off → include, appended", f(["x"], ["y"]), "t", "include", f(["x", "t"], ["y"])],
    ["include → exclude", f(["t", "x"]), "t", "exclude", f(["x"], ["t"])],
    ["exclude → off", f([], ["t"]), "t", "off", f([])],
  ] as const)("%s", (_, filter, tag, state, result) => {
    expect(withTagState(filter, tag, state)).toEqual(result);
  });

  it.each([
    ["off", "include"],
    ["include", "exclude"],
    ["exclude", "off"],
  ] as const)("%s cycles to %s", (from, to) => {
    expect(nextTagState(from)).toBe(to);
  });
});
