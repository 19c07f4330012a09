import { afterEach, describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../../client/client";
import { blockContentJson, type BlockLike } from "../editor/content";
import { headlessEditor } from "./headlessEditor";
import { BATCH_SIZE, IMPORT_SIZE_LIMIT, importMarkdownFile, markdownBlocks, type ImportProgress } from "./importFile";
import { importTitle } from "./importTitle";
import { NESTING_LIMIT } from "./pieces";
import { UNFINISHED_KEY, isImporting, removeUnfinishedImports } from "./unfinished";
import { convertWikiMarkdown } from "./wiki";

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

const stored = (blocks: readonly BlockLike[]) => blocks.map(blockContentJson);

/** What the editor makes of the whole text in one parse, empty paragraphs at the end left out. */
function wholeParse(text: string): string[] {
  const blocks = stored(headlessEditor().tryParseMarkdownToBlocks(convertWikiMarkdown(text)) as BlockLike[]);
  while (blocks.length > 0 && blocks[blocks.length - 1] === blockContentJson({ type: "paragraph", props: (headlessEditor().tryParseMarkdownToBlocks("x")[0] as BlockLike).props, content: [], children: [] })) blocks.pop();
  return blocks;
}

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

  // Read a piece at a time, a text must give what one parse of it gives.
  it.each([
    ["plain paragraphs", "One line.\n\nTwo, with “quotes” and (brackets): done?\n\nÜber 3 Äpfel – 40% off…\n"],
    ["markup among plain lines", "Plain one\n\nSome *emphasis* and `code`\n\nPlain two\n\n## Heading\nText under it\n\n---\n\n1. first\n2. second\n\n3. third\n"],
    ["a loose list and a tight one", "- a\n\n- b\n\n  more of b\n\n- c\n* d\n* e\n+ f\n"],
    ["a nested list and a quote", "- top\n  - inner\n    - innermost\n- next\n\n> quoted\ncontinued lazily\n> > nested\n\nafter\n"],
    ["a fence holding blank lines and headings", "```js\nconst a = 1;\n\n# not a heading\n\n- not a list\n```\n\nafter the fence\n~~~\n\n~~~\n"],
    ["raw HTML with blank lines", "<div>x</div>\n\nvisible\n\n<pre>\n\n# kept\n\n- kept\n</pre>\n\nend\n"],
    ["reference definitions, read as text", "See [the site][s] and [other].\n\nMiddle\n\n[s]: https://example.com/s\n[other]: https://example.com/o \"Title\"\n"],
    ["a table and a setext heading", "| a | b |\n|---|---|\n| 1 | 2 |\n\nTitle\n=====\n\nSub\n---\nlast\n"],
    ["headings and bullets right after text", "text\n# Heading\ntext two\n- item\n- item two\nlazy\n"],
    ["hard breaks, links and entities", "line with break  \nnext\n\nwww.example.com and http://x.y\n\nfish &amp; chips\n\n12. twelve\n\n3) three\n"],
    ["CR LF line ends", "one\r\n\r\ntwo *b*\r\n\r\n- x\r\n- y\r\n"],
  ])("%s parse as the whole text does", (_name, text) => {
    expect(stored(markdownBlocks(text))).toEqual(wholeParse(text.replace(/\r\n/g, "\n")));
  });

  // A long list of bullets one a line is parsed item by item and nested
  // after: it must nest as one parse of it does. The lines go under one
  // item at the margin, each of which starts a piece of its own.
  const list = (count: number, line: (i: number) => [indent: number, item: string]) =>
    ["- the root", ...Array.from({ length: count }, (_, i) => {
      const [indent, item] = line(i);
      return `${" ".repeat(2 + indent)}${item}`;
    })].join("\n");
  const staircase = (i: number) => (i % 18 < 9 ? i % 18 : 18 - (i % 18));
  it.each([
    ["down and up again", list(120, (i) => [2 * staircase(i), `- item ${i}`])],
    ["bullets of every kind, check items and styled text", list(90, (i) => [2 * (i % 4), [`* plain ${i}`, `+ [ ] open ${i}`, `- [x] done ${i}`, `- a \`code\` and **bold** ${i} [link](https://x.org/${i})`][i % 4]])],
    ["uneven indentation and wide gaps after markers", list(80, (i) => [[0, 1, 4, 5, 3, 8][i % 6], [`- a ${i}`, `-   wide ${i}`, `+ b ${i}`, `- c ${i}`, `-  d ${i}`, `* e ${i}`][i % 6]])],
    ["items after a nested run that jump back up", list(70, (i) => [i % 10 === 9 ? 0 : 2 * (i % 10), `- step ${i}`])],
    ["more than one parse's worth of items", list(400, (i) => [2 * staircase(i), `- item ${i}`])],
    ["an ordered item among them", list(60, (i) => [2 * (i % 3), i === 30 ? "1. ordered" : `- item ${i}`])],
    ["a line indented past the text into a continuation", list(60, (i) => [i === 20 ? 8 : 2 * (i % 2), `- item ${i}`])],
  ])("%s nests as the whole text does", (_name, text) => {
    expect(stored(markdownBlocks(text))).toEqual(wholeParse(text));
  });

  it("parses a long run of mixed paragraphs in pieces as in one go", () => {
    const text = Array.from({ length: 1200 }, (_, i) => (i % 7 === 0 ? `Para **${i}** with [a link](https://x.org/${i})` : `Para ${i} is plain.`)).join("\n\n");
    const blocks = markdownBlocks(text);
    expect(blocks).toHaveLength(1200);
    expect(stored(blocks)).toEqual(wholeParse(text));
  });

  const depth = (block: BlockLike): number => 1 + Math.max(0, ...(block.children ?? []).map(depth));

  it("flattens a 20,000-level quote at the bound and keeps its text", () => {
    const started = performance.now();
    const blocks = markdownBlocks(`${">".repeat(20_000)} deep down`);
    expect(performance.now() - started).toBeLessThan(5_000);
    expect(blocks.map((b) => [b.type, b.content])).toEqual([["quote", [{ type: "text", text: "deep down", styles: {} }]]]);
  });

  it("flattens a 1,500-level list: items below the bound become siblings at it", () => {
    const text = Array.from({ length: 1500 }, (_, i) => `${"  ".repeat(i)}- item ${i}`).join("\n");
    const [top, ...rest] = markdownBlocks(text);
    expect(rest).toEqual([]);
    expect(depth(top)).toBeLessThanOrEqual(NESTING_LIMIT);
    expect(depth(top)).toBeGreaterThanOrEqual(NESTING_LIMIT - 5);
    let deepest = top;
    while ((deepest.children ?? []).length > 0) deepest = deepest.children!.at(-1)!;
    expect(deepest.content).toEqual([{ type: "text", text: "item 1499", styles: {} }]);
  });
});

describe("importMarkdownFile", () => {
  const file = (name: string, text: string, size = text.length) => ({ name, size, text: async () => text }) as unknown as File;

  afterEach(() => localStorage.clear());

  function fakeClient({ failAtBatch = -1, onBatch = (_n: number) => {} } = {}) {
    const calls: unknown[][] = [];
    const changes = { count: 0, syncs: 0 };
    const client = {
      addNotePage: async (...args: unknown[]) => {
        calls.push(["page", ...args]);
        return args[3];
      },
      addNoteBlocks: async (pageUuid: string, blocks: string) => {
        const batch = calls.filter((c) => c[0] === "blocks").length;
        calls.push(["blocks", pageUuid, JSON.parse(blocks)]);
        onBatch(batch);
        if (batch === failAtBatch) throw new Error("disk full");
      },
      deleteNotePage: async (uuid: string) => void calls.push(["delete", uuid]),
      emitChange: () => void (changes.count += 1),
      syncNow: async () => void (changes.syncs += 1),
    } as unknown as CalyraClient;
    return { client, calls, changes };
  }

  it("adds the page, then its blocks in one batch at positions 1000, 2000…", async () => {
    const { client, calls, changes } = fakeClient();
    let hiddenWhileWritten = false;
    const addBlocks = client.addNoteBlocks.bind(client);
    client.addNoteBlocks = async (page, blocks) => {
      hiddenWhileWritten = isImporting(page);
      return addBlocks(page, blocks);
    };
    const uuid = await importMarkdownFile(client, "parent", file("Note.MD", "# Head\n\nbody [[Target]]\n"));
    // the notes leave the page out while its blocks go in, and read it again once it is whole
    expect(hiddenWhileWritten).toBe(true);
    expect(isImporting(uuid)).toBe(false);
    expect(changes).toEqual({ count: 1, syncs: 1 });
    expect(calls.map((c) => c[0])).toEqual(["page", "blocks"]);
    expect(calls[0]).toEqual(["page", "parent", "Note", "page", uuid]);
    const rows = calls[1][2] as { uuid: string; blockType: string; content: string; plainText: string; position: number }[];
    expect(calls[1][1]).toBe(uuid);
    expect(rows.map((r) => [r.blockType, r.plainText, r.position])).toEqual([
      ["heading", "Head", 1000],
      ["paragraph", "body Target", 2000],
    ]);
    expect(JSON.parse(rows[0].content)).toMatchObject({ type: "heading", props: { level: 1 }, content: [{ text: "Head" }], children: [] });
    expect(rows[0].uuid).not.toBe(rows[1].uuid);
    expect(localStorage.getItem(UNFINISHED_KEY)).toBeNull();
  });

  it("creates an empty page for an empty file", async () => {
    const { client, calls } = fakeClient();
    await importMarkdownFile(client, null, file(".md", ""));
    expect(calls).toEqual([["page", null, "Untitled import", "page", expect.any(String)]]);
  });

  it("writes a long file in batches, telling its progress", async () => {
    const { client, calls } = fakeClient();
    const progress: ImportProgress[] = [];
    const count = 2 * BATCH_SIZE + 500;
    await importMarkdownFile(client, null, file("long.md", Array.from({ length: count }, (_, i) => `Line ${i}`).join("\n\n")), { onProgress: (p) => progress.push(p) });
    const batches = calls.filter((c) => c[0] === "blocks").map((c) => c[2] as { position: number }[]);
    expect(batches.map((b) => b.length)).toEqual([BATCH_SIZE, BATCH_SIZE, 500]);
    expect(batches.flat().map((r) => r.position)).toEqual(Array.from({ length: count }, (_, i) => (i + 1) * 1000));
    expect(progress.filter((p) => p.phase === "writing")).toEqual([0, BATCH_SIZE, 2 * BATCH_SIZE, count].map((done) => ({ phase: "writing", done, total: count })));
  });

  it("refuses a file above the size bound before making anything", async () => {
    const { client, calls } = fakeClient();
    await expect(importMarkdownFile(client, null, file("big.md", "x", IMPORT_SIZE_LIMIT + 1))).rejects.toThrow(
      "“big.md” is larger than 20 MB, the most a Markdown import takes; it was not imported.",
    );
    expect(calls).toEqual([]);
  });

  const long = file("long.md", Array.from({ length: 3 * BATCH_SIZE }, (_, i) => `Line ${i}`).join("\n\n"));

  it.each([
    ["a failing batch", { failAtBatch: 1 }, "disk full"],
    ["a cancel after the first batch", {}, "The import was cancelled."],
  ])("deletes the half-made page after %s", async (_name, options, message) => {
    const controller = new AbortController();
    const { client, calls } = fakeClient({ ...options, onBatch: (n) => n === 0 && "failAtBatch" in options === false && controller.abort() });
    await expect(importMarkdownFile(client, null, long, { signal: controller.signal })).rejects.toThrow(message);
    const page = calls[0][4];
    expect(calls.at(-1)).toEqual(["delete", page]);
    expect(localStorage.getItem(UNFINISHED_KEY)).toBeNull();
  });

  it("leaves the page of an import cut short noted, and the next start of the notes deletes it", async () => {
    let stop: () => void = () => {};
    const { client, calls } = fakeClient({ onBatch: (n) => n === 0 && stop() });
    const cutShort = new Promise<void>((resolve) => (stop = resolve));
    // the first batch never answers: the window closed while it was under way
    (client as unknown as { addNoteBlocks: unknown }).addNoteBlocks = async (pageUuid: string) => {
      calls.push(["blocks", pageUuid]);
      stop();
      await new Promise(() => {});
    };
    void importMarkdownFile(client, null, long);
    await cutShort;
    const page = calls[0][4] as string;
    expect(JSON.parse(localStorage.getItem(UNFINISHED_KEY)!)).toEqual([page]);
    // this run still holds it: a second notes pane does not delete it
    await removeUnfinishedImports(client);
    expect(calls.some((c) => c[0] === "delete")).toBe(false);

    // the next run of the page starts with only what storage remembers
    vi.resetModules();
    const nextRun = await import("./unfinished");
    await nextRun.removeUnfinishedImports(client);
    expect(calls.at(-1)).toEqual(["delete", page]);
    expect(localStorage.getItem(UNFINISHED_KEY)).toBeNull();
  });
});
