import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import { BlockNoteSyncEditor } from "./blockNoteSyncEditor";
import { blockContentJson } from "./content";
import { notesSchema, type NotesEditorInstance } from "./schema";
import { NoteBlockSync } from "./sync";

const para = (id: string, text: string) => ({ id, type: "paragraph" as const, content: text });

function make(): { editor: NotesEditorInstance; sync: BlockNoteSyncEditor } {
  const editor = BlockNoteEditor.create({
    schema: notesSchema,
    initialContent: [para("a", "one"), { id: "b", type: "bulletListItem", content: "two", children: [para("c", "child")] }],
  }) as unknown as NotesEditorInstance;
  return { editor, sync: new BlockNoteSyncEditor(editor) };
}

describe("BlockNoteSyncEditor", () => {
  it("re-keys top-level blocks, leaves children alone, and refuses a missing id", () => {
    const { editor, sync } = make();
    expect(sync.rekey(new Map([["a", "x"], ["gone", "y"]]))).toBe(false);
    expect(editor.document.map((b) => b.id)).toEqual(["a", "b"]);
    expect(sync.rekey(new Map([["a", "x"], ["b", "z"]]))).toBe(true);
    expect(editor.document.map((b) => b.id)).toEqual(["x", "z"]);
    expect(editor.document[1].children[0].id).toBe("c");
  });

  it("replaces, inserts and removes blocks, and leaves one empty paragraph when all go", () => {
    const { editor, sync } = make();
    sync.replaceBlock("a", { ...para("a", "one, edited"), props: {}, children: [] });
    sync.insertBlock({ id: "n", type: "paragraph", content: [{ type: "text", text: "new", styles: {} }] }, "b", "before");
    expect(editor.document.map((b) => [b.id, (b.content as { text: string }[])[0]?.text])).toEqual([
      ["a", "one, edited"],
      ["n", "new"],
      ["b", "two"],
    ]);
    sync.removeBlocks(["n"]);
    sync.replaceByEmptyParagraph(["a", "b"]);
    expect(editor.document.map((b) => [b.type, b.content])).toEqual([["paragraph", []]]);
  });

  it("stores a block with the children's content but without their ids", () => {
    const { editor } = make();
    const json = blockContentJson(editor.document[1]);
    expect(json.startsWith('{"type":"bulletListItem","props":')).toBe(true);
    expect(json).toContain('"children":[{"type":"paragraph","props":');
    expect(json).not.toContain('"id"');
  });

  it("answers from the last document after tear-down", () => {
    const { sync } = make();
    sync.blocks();
    sync.alive = false;
    expect(sync.rekey(new Map([["a", "x"]]))).toBe(true);
    expect(sync.blocks().map((b) => b.id)).toEqual(["x", "b"]);
  });
});

describe("NoteBlockSync on a BlockNote editor", () => {
  it("stores an insertion at the gap's middle and a deleted block brought back under a new uuid", async () => {
    const rows = [
      { uuid: "a", content: "", position: 1000 },
      { uuid: "b", content: "", position: 2000 },
    ];
    const editor = BlockNoteEditor.create({ schema: notesSchema, initialContent: [para("a", "one"), para("b", "two")] }) as unknown as NotesEditorInstance;
    const initialRows = rows.map((r, i) => ({ ...r, content: blockContentJson(editor.document[i]), pageUuid: "p", blockType: "paragraph", plainText: "", updatedAt: "" }));
    const calls: string[] = [];
    const client = {
      listNoteBlocks: async () => [],
      addNoteBlock: async (uuid: string, _p: string, _t: string, _c: string, text: string, position: number) => void calls.push(`add ${uuid === "n" ? "n" : uuid.length > 10 ? "fresh" : uuid} ${text} ${position}`),
      updateNoteBlock: async (uuid: string, _c: string, text: string, _t: string, position: number) => void calls.push(`update ${uuid} ${text} ${position}`),
      deleteNoteBlock: async (uuid: string) => void calls.push(`delete ${uuid}`),
    };
    const sync = new NoteBlockSync({ client, pageUuid: "p", editor: new BlockNoteSyncEditor(editor), initialRows, parseRow: () => null, report: () => {}, delayMs: 0 });
    editor.onChange(() => sync.noteChange());
    editor.insertBlocks([para("n", "between")], "b", "before");
    await sync.flushNow();
    expect(calls).toEqual(["add n between 1500"]);
    editor.removeBlocks(["n"]);
    await sync.flushNow();
    // what undo does: the block comes back under its old id
    editor.insertBlocks([para("n", "between")], "b", "before");
    await sync.flushNow();
    expect(calls.slice(1)).toEqual(["delete n", "add fresh between 1500"]);
    expect(editor.document[1].id).not.toBe("n");
    expect(sync.dirty.size).toBe(0);
  });
});
