import { afterEach, describe, expect, it } from "vitest";
import type { Widget } from "./config";
import { cleanedFolds, foldKey, foldSections, readFolds, writeFolds } from "./folds";

const h = (id: string, level: 2 | 3 = 2): Widget => ({ id, type: "heading", title: id, level });
const s = (id: string): Widget => ({ id, type: "stat", title: id, tableUuid: null, field: null, agg: "latest" });

/** Each section as "heading[+ if folded]: widgets (hidden n)". */
const shape = (widgets: Widget[], folds: string[]) => {
  const { sections, valid } = foldSections(widgets, new Set(folds));
  return {
    sections: sections.map((x) => `${x.heading?.id ?? "-"}${x.folded ? "+" : ""}: ${x.widgets.map((w) => w.id).join(" ")} (${x.hidden})`),
    valid,
  };
};

describe("foldSections", () => {
  const list = [s("a"), h("H2"), s("b"), h("h3", 3), s("c"), h("i3", 3), s("d"), h("J2"), s("e")];
  it.each<[string, string[], string[], string[]]>([
    ["nothing folded", [], ["-: a (0)", "H2: b (0)", "h3: c (0)", "i3: d (0)", "J2: e (0)"], []],
    ["a level-2 fold hides the level-3 headings under it", ["H2"], ["-: a (0)", "H2+:  (5)", "J2: e (0)"], ["H2"]],
    ["a level-3 fold ends at the next heading of either level", ["h3"], ["-: a (0)", "H2: b (0)", "h3+:  (1)", "i3: d (0)", "J2: e (0)"], ["h3"]],
    ["a fold inside a hidden run stays valid", ["i3", "H2"], ["-: a (0)", "H2+:  (5)", "J2: e (0)"], ["H2", "i3"]],
    ["an id that names no heading is not valid", ["a", "gone", "J2"], ["-: a (0)", "H2: b (0)", "h3: c (0)", "i3: d (0)", "J2+:  (1)"], ["J2"]],
  ])("%s", (_, folds, sections, valid) => {
    expect(shape(list, folds)).toEqual({ sections, valid });
  });

  it("opens no section before a first heading, and counts nothing for an empty fold", () => {
    expect(shape([h("A", 3), h("B", 2)], ["A"]).sections).toEqual(["A+:  (0)", "B:  (0)"]);
  });
});

describe("cleanedFolds", () => {
  it("replaces the stored set only when the valid count differs", () => {
    expect(cleanedFolds(new Set(["a"]), ["a"])).toBeNull();
    expect(cleanedFolds(new Set(["a", "gone"]), ["a"])).toEqual(new Set(["a"]));
    expect(cleanedFolds(new Set(["gone"]), [])).toEqual(new Set());
  });
});

describe("stored folds", () => {
  afterEach(() => localStorage.clear());
  it("round-trips and removes the key when empty", () => {
    writeFolds("v1", new Set(["w1", "w2"]));
    expect(localStorage.getItem("qiro_notes_dash_folds_v1")).toBe('["w1","w2"]');
    expect(readFolds("v1")).toEqual(new Set(["w1", "w2"]));
    writeFolds("v1", new Set());
    expect(localStorage.getItem(foldKey("v1"))).toBeNull();
  });
  it.each([["not JSON", "[w1"], ["no array", '{"a":1}'], ["non-strings", '[1,null,"w3"]']])("reads %s leniently", (_, stored) => {
    localStorage.setItem(foldKey("v"), stored);
    expect([...readFolds("v")]).toEqual(stored.includes("w3") ? ["w3"] : []);
  });
});
