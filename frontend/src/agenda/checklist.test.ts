import { describe, expect, it } from "vitest";
import type { NoteTodoBlockDto } from "../client/types";
import { checklistItems, itemDate, splitItems, toggledBlock, type ChecklistItem } from "./checklist";

const text = (t: string) => ({ type: "text", text: t, styles: {} });
const item = (t: string, checked: unknown, children: unknown[] = []) => ({ type: "checkListItem", props: { checked }, content: [text(t)], children });
const block = (uuid: string, content: unknown): NoteTodoBlockDto => ({
  blockUuid: uuid,
  pageUuid: `page-${uuid}`,
  pageTitle: `Page ${uuid}`,
  blockType: "checkListItem",
  content: typeof content === "string" ? content : JSON.stringify(content),
  position: 1,
});

describe("itemDate", () => {
  it.each([
    ["Call Bob @2027-03-10", "2027-03-10"],
    ["Call Bob @2027-03-10.", "2027-03-10"],
    ["@2027-03-10 then", "2027-03-10"],
    ["Call Bob @2027-03-10x", null],
    ["Call Bob @2027-03-101", null],
    ["Call Bob 2027-03-10", null],
    ["first @2027-03-10x then @2027-03-12", "2027-03-12"],
    ["@2027-03-09 and @2027-03-12", "2027-03-09"],
  ])("%s → %s", (t, expected) => expect(itemDate(t)).toBe(expected));
});

describe("checklistItems", () => {
  it("walks nested blocks depth first with their paths", () => {
    const content = {
      type: "paragraph",
      props: {},
      content: [text("top")],
      children: [item("a @2027-03-10", true, [item("a1", false), { type: "paragraph", children: [item("deep", "true")] }]), item("b", false)],
    };
    const items = checklistItems([block("x", content)]);
    expect(items.map((i) => [i.text, i.path, i.checked, i.date])).toEqual([
      ["a @2027-03-10", [0], true, "2027-03-10"],
      ["a1", [0, 0], false, null],
      ["deep", [0, 1, 0], false, null],
      ["b", [1], false, null],
    ]);
    expect(items[0]).toMatchObject({ pageUuid: "page-x", pageTitle: "Page x", blockUuid: "x" });
  });

  it("joins the text strings of the content and skips other entries", () => {
    const content = { type: "checkListItem", props: { checked: true }, content: [text("Call "), { type: "link", href: "x", content: [text("Bob")] }, text(" @2027-03-10")] };
    expect(checklistItems([block("x", content)])).toMatchObject([{ text: "Call  @2027-03-10", checked: true, path: [], date: "2027-03-10" }]);
  });

  it("gives empty text for content that is not a list", () => {
    expect(checklistItems([block("x", { type: "checkListItem", props: {}, content: "odd" })])).toMatchObject([{ text: "", checked: false }]);
  });

  it("skips blocks that do not parse", () => {
    const items = checklistItems([block("bad", "{not json"), block("ok", item("fine", false))]);
    expect(items.map((i) => i.blockUuid)).toEqual(["ok"]);
  });
});

describe("splitItems", () => {
  const make = (text: string, date: string | null, checked: boolean): ChecklistItem => ({
    pageUuid: "p", pageTitle: "", blockUuid: text, path: [], text, checked, date,
  });
  const items = [
    make("due open", "2027-03-10", false),
    make("due done", "2027-03-10", true),
    make("late open", "2027-03-01", false),
    make("late done", "2027-03-01", true),
    make("later", "2027-03-20", false),
    make("undated", null, false),
  ];
  it.each([
    ["2027-03-10", "2027-03-10", ["due open", "due done"], ["late open"]],
    ["2027-03-10", "2027-03-11", ["due open", "due done"], []],
    ["2027-03-01", "2027-03-10", ["late open", "late done"], []],
  ])("day %s seen on %s", (day, today, due, overdue) => {
    const split = splitItems(items, day, today);
    expect(split.due.map((i) => i.text)).toEqual(due);
    expect(split.overdue.map((i) => i.text)).toEqual(overdue);
  });
});

describe("toggledBlock", () => {
  const nested = JSON.stringify({
    id: "b1",
    type: "checkListItem",
    props: { checked: false, textColor: "red" },
    content: [text("top")],
    children: [item("child", true), item("other", "yes")],
  });
  it.each([
    [[], { id: "b1", props: { checked: true, textColor: "red" } }],
    [[0], { children: [{ props: { checked: false } }, { props: { checked: "yes" } }] }],
    [[1], { children: [{ props: { checked: true } }, { props: { checked: true } }] }],
  ])("path %j", (path, expected) => expect(toggledBlock(nested, path)).toMatchObject(expected));

  it.each([
    ["a missing step", nested, [5]],
    ["a path below a leaf", nested, [0, 0]],
    ["content that does not parse", "{", []],
    ["a node that is no checklist item", JSON.stringify({ type: "paragraph", props: {}, children: [] }), []],
  ])("nothing for %s", (_what, content, path) => expect(toggledBlock(content, path)).toBeNull());
});
