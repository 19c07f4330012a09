import { strFromU8, unzipSync } from "fflate";
import { describe, expect, it } from "vitest";
import type { CalyraClient } from "../../client/client";
import type { NoteBlockDto, NotePageDto } from "../../client/types";
import { exportPageTree, forMarkdown, pageMarkdown } from "./exportTree";

const t = (text: string) => ({ type: "text", text, styles: {} });
const link = (label: unknown) => ({ type: "pageLink", props: { targetUuid: "x", label } });
const widget = (source: unknown, children: unknown[] = []) => ({ type: "widget", props: { source, bindings: "{}" }, content: null, children });
const para = (content: unknown[], children: unknown[] = []) => ({ type: "paragraph", props: {}, content, children });

describe("forMarkdown", () => {
  it.each([
    ["a widget", widget("progress(3, 4)"), { type: "codeBlock", props: {}, content: [t("progress(3, 4)")], children: [] }],
    ["a widget without text source", widget(7), { type: "codeBlock", props: {}, content: [t("")], children: [] }],
    ["a page link", para([t("see "), link("Target")]), para([t("see "), t("Target")])],
    ["an empty label", para([link("")]), para([t("Untitled")])],
    ["a label not text", para([link(3)]), para([t("Untitled")])],
    [
      "nested children",
      para([t("top")], [para([link("Deep")], [widget("x", [para([link("Deeper")])])])]),
      para([t("top")], [para([t("Deep")], [{ type: "codeBlock", props: {}, content: [t("x")], children: [para([t("Deeper")])] }])]),
    ],
    [
      "table cells, as lists and as cells",
      {
        type: "table",
        props: {},
        content: { type: "tableContent", rows: [{ cells: [[link("A")], { type: "tableCell", props: {}, content: [t("b "), link("")] }] }] },
        children: [],
      },
      {
        type: "table",
        props: {},
        content: { type: "tableContent", rows: [{ cells: [[t("A")], { type: "tableCell", props: {}, content: [t("b "), t("Untitled")] }] }] },
        children: [],
      },
    ],
  ])("replaces %s", (_name, block, expected) => {
    expect(forMarkdown(block)).toEqual(expected);
  });
});

const row = (uuid: string, pageUuid: string, content: unknown, position: number): NoteBlockDto => ({
  uuid,
  pageUuid,
  blockType: "paragraph",
  content: typeof content === "string" ? content : JSON.stringify(content),
  plainText: "",
  position,
  updatedAt: "",
});

function fakeClient(rows: NoteBlockDto[]) {
  const saved: { name: string; data: string | Uint8Array; mime: string }[] = [];
  const client = {
    listNoteBlocks: async (pageUuid: string) => rows.filter((r) => r.pageUuid === pageUuid),
    saveFile: async (name: string, data: string | Uint8Array, mime: string) => {
      saved.push({ name, data, mime });
      return true;
    },
  } as unknown as CalyraClient;
  return { client, saved };
}

const page = (uuid: string, parentUuid: string | null, title: string, position = 1000): NotePageDto => ({
  uuid,
  parentUuid,
  title,
  icon: null,
  favorite: false,
  position,
  kind: "page",
  updatedAt: "",
});

describe("pageMarkdown", () => {
  it("converts rows in position order, skipping rows that are not blocks of the notes", async () => {
    const { client } = fakeClient([
      row("b", "p", para([t("second "), link("Other")]), 2000),
      row("x", "p", "{not json", 1500),
      row("y", "p", { type: "mystery", props: {}, content: [], children: [] }, 1700),
      row("a", "p", { type: "heading", props: { level: 1 }, content: [t("Title")], children: [] }, 1000),
      row("c", "p", widget("sum(1, 2)"), 3000),
    ]);
    expect(await pageMarkdown(client, "p")).toBe("# Title\n\nsecond Other\n\n```text\nsum(1, 2)\n```\n");
    expect(await pageMarkdown(client, "empty")).toBe("");
  });
});

describe("exportPageTree", () => {
  it("saves a lone page as one Markdown file", async () => {
    const { client, saved } = fakeClient([row("a", "p", para([t("hello")]), 1000)]);
    await exportPageTree(client, [page("p", null, "My: page")], "p");
    expect(saved).toEqual([{ name: "My page.md", data: "hello\n", mime: "text/markdown" }]);
  });

  it("saves a tree as a zip of one file per page", async () => {
    const { client, saved } = fakeClient([row("a", "c", para([t("child")]), 1000)]);
    await exportPageTree(client, [page("p", null, "P"), page("c", "p", "Child")], "p");
    expect(saved.map((s) => [s.name, s.mime])).toEqual([["P.zip", "application/zip"]]);
    const files = unzipSync(saved[0].data as Uint8Array);
    expect(Object.fromEntries(Object.entries(files).map(([path, bytes]) => [path, strFromU8(bytes)]))).toEqual({ "P.md": "", "P/Child.md": "child\n" });
  });

  it("saves nothing for a folder without pages", async () => {
    const { client, saved } = fakeClient([]);
    await exportPageTree(client, [{ ...page("f", null, "F"), kind: "folder" }], "f");
    expect(saved).toEqual([]);
  });
});
