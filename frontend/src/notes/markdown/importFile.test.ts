import { describe, expect, it } from "vitest";
import type { CalyraClient } from "../../client/client";
import { importMarkdownFile, markdownBlocks } from "./importFile";
import { importTitle } from "./importTitle";

describe("importTitle", () => {
  it.each([
    ["Note.MD", "Note"],
    ["a.markdown", "a"],
    ["b.txt", "b"],
    [".md", "Untitled import"],
    ["  spaced .Md", "spaced"],
    ["keep.md.bak", "keep.md.bak"],
    ["two.md.md", "two.md"],
    ["plain", "plain"],
  ])("%j → %j", (name, expected) => {
    expect(importTitle(name)).toBe(expected);
  });
});

describe("markdownBlocks", () => {
  it("reads wiki text as Markdown and drops empty paragraphs at the end", () => {
    const blocks = markdownBlocks("See [[Target|alias]] and ==hi==\n\n```\n[[x]]\n```\n\n\n");
    expect(blocks.map((b) => b.type)).toEqual(["paragraph", "codeBlock"]);
    expect(blocks[0].content).toEqual([
      { type: "text", text: "See alias and ", styles: {} },
      { type: "text", text: "hi", styles: { bold: true } },
    ]);
    expect(blocks[1].content).toEqual([{ type: "text", text: "[[x]]", styles: {} }]);
  });

  it.each(["", "  \n\t\r\n"])("gives no blocks for blank text %j", (text) => {
    expect(markdownBlocks(text)).toEqual([]);
  });
});

describe("importMarkdownFile", () => {
  const file = (name: string, text: string) => ({ name, text: async () => text }) as unknown as File;

  function fakeClient(failAt = -1) {
    const calls: unknown[][] = [];
    const client = {
      addNotePage: async (...args: unknown[]) => {
        calls.push(["page", ...args]);
        return "new-page";
      },
      addNoteBlock: async (...args: unknown[]) => {
        calls.push(["block", ...args]);
        if (calls.length - 1 === failAt) throw new Error("disk full");
      },
    } as unknown as CalyraClient;
    return { client, calls };
  }

  it("adds the page, then each block in turn at positions 1000, 2000…", async () => {
    const { client, calls } = fakeClient();
    expect(await importMarkdownFile(client, "parent", file("Note.MD", "# Head\n\nbody [[Target]]\n"))).toBe("new-page");
    expect(calls.map((c) => (c[0] === "page" ? c : [c[0], c[2], c[3], c[5], c[6]]))).toEqual([
      ["page", "parent", "Note", "page", null],
      ["block", "new-page", "heading", "Head", 1000],
      ["block", "new-page", "paragraph", "body Target", 2000],
    ]);
    expect(JSON.parse(calls[1][4] as string)).toMatchObject({ type: "heading", props: { level: 1 }, content: [{ text: "Head" }], children: [] });
    expect(calls[1][1]).not.toBe(calls[2][1]);
  });

  it("creates an empty page for an empty file", async () => {
    const { client, calls } = fakeClient();
    await importMarkdownFile(client, null, file(".md", ""));
    expect(calls).toEqual([["page", null, "Untitled import", "page", null]]);
  });

  it("stops at a failing call and keeps what was made", async () => {
    const { client, calls } = fakeClient(2);
    await expect(importMarkdownFile(client, null, file("n.md", "one\n\ntwo\n\nthree"))).rejects.toThrow("disk full");
    expect(calls.map((c) => c[0])).toEqual(["page", "block", "block"]);
  });
});
