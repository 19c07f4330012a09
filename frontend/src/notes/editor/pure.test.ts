import { describe, expect, it } from "vitest";
import { assignBlockPositions } from "./blockPositions";
import { blockContentJson, blockPlainText } from "./content";
import { dateItems, isDateInProgress } from "./dates";
import { foldState, unfoldFor } from "./folds";
import { moveTargets } from "./movePages";

const t = (text: string) => ({ type: "text", text, styles: {} });

describe("blockContentJson", () => {
  it.each([
    [
      "keys in order, ids dropped, children alike",
      { id: "x", children: [{ id: "y", content: [t("c")], type: "paragraph", props: {} }], content: [t("a")], props: { level: 2 }, type: "heading" },
      '{"type":"heading","props":{"level":2},"content":[{"type":"text","text":"a","styles":{}}],"children":[{"type":"paragraph","props":{},"content":[{"type":"text","text":"c","styles":{}}],"children":[]}]}',
    ],
    ["no content", { type: "divider", props: {}, children: [] }, '{"type":"divider","props":{},"content":null,"children":[]}'],
  ])("%s", (_name, block, json) => {
    expect(blockContentJson(block)).toBe(json);
  });
});

describe("blockPlainText", () => {
  const table = {
    type: "tableContent",
    rows: [{ cells: [[t("a")], [], [t("b")]] }, { cells: [[], []] }, { cells: [[t("c")]] }],
  };
  it.each([
    ["text and a page link", { type: "paragraph", content: [t("See "), { type: "pageLink", props: { targetUuid: "u", label: "Plans" } }, t(" now")] }, "See Plans now"],
    ["a table: empty cells and rows dropped", { type: "table", content: table }, "a b\nc"],
    ["an image's caption", { type: "image", props: { caption: "The bay", url: "attachment://x" } }, "The bay"],
    ["a widget's source", { type: "widget", props: { source: "progress(3, 5)", bindings: "{}" } }, "progress(3, 5)"],
    ["children on their own lines", { type: "bulletListItem", content: [t("top")], children: [{ type: "paragraph", content: [t("under")] }, { type: "paragraph", content: [] }] }, "top\nunder"],
    ["a link's inner text", { type: "paragraph", content: [{ type: "link", href: "https://x", content: [t("site")] }] }, "site"],
    ["whitespace trimmed", { type: "paragraph", content: [t("  padded  ")] }, "padded"],
  ])("%s", (_name, block, text) => {
    expect(blockPlainText(block)).toBe(text);
  });
});

describe("assignBlockPositions", () => {
  it.each([
    ["between 1000 and 2000", { a: 1000, b: 2000 }, ["a", "n", "b"], [1000, 1500, 2000]],
    ["between 1000 and 1001", { a: 1000, b: 1001 }, ["a", "n", "b"], [1000, 2000, 3000]],
    ["a first block", {}, ["n"], [1000]],
    ["before the first at 1000", { a: 1000 }, ["n", "a"], [500, 1000]],
    ["moved down past others", { a: 1000, b: 2000, c: 3000 }, ["b", "c", "a"], [2000, 3000, 4000]],
    ["all new", {}, ["n", "m"], [1000, 2000]],
  ])("%s", (_name, known: Record<string, number>, ids, positions) => {
    expect(assignBlockPositions(ids, (id) => known[id])).toEqual(positions);
  });
});

describe("foldState", () => {
  const h = (id: string, level: unknown) => ({ id, type: "heading", props: { level } });
  const p = (id: string) => ({ id, type: "paragraph", props: {} });
  const doc = [h("h1", 1), p("a"), h("h2", 2), p("b"), h("h2b", 2), p("c"), h("top", 1), p("d")];
  it.each([
    ["a level-1 heading hides down to the next level-1", ["h1"], ["a", "h2", "b", "h2b", "c"], ["h1"]],
    ["a level-2 heading stops at the next level-2", ["h2"], ["b"], ["h2"]],
    ["a collapsed heading inside a fold stays valid", ["h1", "h2"], ["a", "h2", "b", "h2b", "c"], ["h1", "h2"]],
    ["a stale id drops out", ["gone", "a"], [], []],
  ])("%s", (_name, collapsed, hidden, valid) => {
    const state = foldState(doc, new Set(collapsed));
    expect([...state.hidden]).toEqual(hidden);
    expect([...state.valid].sort()).toEqual([...valid].sort());
  });
  it("counts a heading without a numeric level as level 1", () => {
    expect([...foldState([h("x", "big"), h("y", 1), p("z")], new Set(["x"])).hidden]).toEqual([]);
  });
  it("opens the outer folds, one by one, until the cursor's block shows", () => {
    expect([...unfoldFor(doc, new Set(["h1", "h2", "top"]), "b")].sort()).toEqual(["top"]);
    expect([...unfoldFor(doc, new Set(["h1", "top"]), "d")]).toEqual(["h1"]);
  });
});

describe("dateItems", () => {
  const titlesAndDates = (today: Date, q: string) => dateItems(today, q).map((i) => `${i.title} @${i.date}`);
  it.each([
    ["over a month end", new Date(2026, 0, 31, 23, 30), "", ["Today @2026-01-31", "Tomorrow @2026-02-01", "Next week @2026-02-07"]],
    ["over a year end", new Date(2026, 11, 28, 0, 5), "", ["Today @2026-12-28", "Tomorrow @2026-12-29", "Next week @2027-01-04"]],
    ["over a leap day", new Date(2028, 1, 28, 12), "", ["Today @2028-02-28", "Tomorrow @2028-02-29", "Next week @2028-03-06"]],
    [
      "a typed date first",
      new Date(2026, 5, 1),
      " 2030-01-15 ",
      ["Insert @2030-01-15 @2030-01-15", "Today @2026-06-01", "Tomorrow @2026-06-02", "Next week @2026-06-08"],
    ],
  ])("%s", (_name, today, query, items) => {
    expect(titlesAndDates(today, query)).toEqual(items);
  });
});

describe("moveTargets", () => {
  const page = (uuid: string, title: string, parentUuid: string | null, kind: "page" | "folder" | "database" = "page") => ({
    uuid,
    title,
    parentUuid,
    kind,
    icon: null,
    favorite: false,
    position: 0,
    updatedAt: "",
  });
  const pages = [
    page("r1", "Root note", null),
    page("f", "Folder", null, "folder"),
    page("c1", "", "f"),
    page("me", "Current", "f"),
    page("c2", "Sibling", "f"),
    page("db", "Books", "f", "database"),
  ];
  it.each([
    ["siblings first, then the rest, plain pages only, never the current one", "", ["c1", "c2", "r1"]],
    ["filtered by the trimmed lower-cased title, Untitled included", "  UNTI ", ["c1"]],
    ["nothing matches", "zzz", []],
  ])("%s", (_name, query, uuids) => {
    expect(moveTargets(pages, "me", query).map((p) => p.uuid)).toEqual(uuids);
  });
});

describe("isDateInProgress", () => {
  it.each([
    ["2", true],
    ["2030-", true],
    ["2030-01-1", true],
    ["2030-01-15", false],
    ["", false],
    ["tom", false],
    ["20301", false],
  ])("%s → %s", (query, expected) => {
    expect(isDateInProgress(query)).toBe(expected);
  });
});
