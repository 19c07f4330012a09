import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteBlockDto } from "../../client/types";
import { blockContentJson } from "./content";
import { NoteBlockSync, type SyncBlock, type SyncEditor } from "./sync";

const para = (id: string, text: string): SyncBlock => ({
  id,
  type: "paragraph",
  props: {},
  content: text === "" ? [] : [{ type: "text", text, styles: {} }],
  children: [],
});
const row = (block: SyncBlock, position: number): NoteBlockDto => ({
  uuid: block.id,
  pageUuid: "p",
  blockType: block.type,
  content: blockContentJson(block),
  plainText: "",
  position,
  updatedAt: "",
});

class FakeEditor implements SyncEditor {
  constructor(public doc: SyncBlock[]) {}
  blocks() {
    return this.doc.map((b) => ({ ...b }));
  }
  rekey(pairs: ReadonlyMap<string, string>) {
    if ([...pairs.keys()].some((id) => !this.doc.some((b) => b.id === id))) return false;
    this.doc = this.doc.map((b) => ({ ...b, id: pairs.get(b.id) ?? b.id }));
    return true;
  }
  replaceBlock(id: string, block: SyncBlock) {
    this.doc = this.doc.map((b) => (b.id === id ? block : b));
  }
  insertBlock(block: SyncBlock, ref: string, placement: "before" | "after") {
    const at = this.doc.findIndex((b) => b.id === ref) + (placement === "after" ? 1 : 0);
    this.doc.splice(at, 0, block);
  }
  removeBlocks(ids: readonly string[]) {
    this.doc = this.doc.filter((b) => !ids.includes(b.id));
  }
  replaceByEmptyParagraph() {
    this.doc = [para("empty", "")];
  }
}

/** A store of rows with a log of the calls, and ways to make calls fail or wait. */
function fakeClient(rows: NoteBlockDto[] = []) {
  const store = new Map(rows.map((r) => [r.uuid, { ...r }]));
  const calls: string[] = [];
  const taken = new Set<string>();
  let failUpdate: string | null = null;
  let gate: Promise<void> | null = null;
  return {
    store,
    calls,
    taken,
    failUpdates(message: string | null) {
      failUpdate = message;
    },
    hold(promise: Promise<void> | null) {
      gate = promise;
    },
    async listNoteBlocks() {
      calls.push("list");
      return [...store.values()].sort((a, b) => a.position - b.position || a.uuid.localeCompare(b.uuid));
    },
    async addNoteBlock(uuid: string, pageUuid: string, blockType: string, content: string, plainText: string, position: number) {
      if (gate) await gate;
      calls.push(`add ${uuid} ${position}`);
      if (taken.has(uuid) || store.has(uuid)) throw new Error(`native: ${"UNIQUE constraint failed: note_blocks.uuid"}`);
      store.set(uuid, { uuid, pageUuid, blockType, content, plainText, position, updatedAt: "" });
    },
    async updateNoteBlock(uuid: string, content: string, plainText: string, blockType: string, position: number) {
      calls.push(`update ${uuid} ${position}`);
      if (failUpdate) throw new Error(failUpdate);
      Object.assign(store.get(uuid)!, { content, plainText, blockType, position });
    },
    async deleteNoteBlock(uuid: string) {
      calls.push(`delete ${uuid}`);
      store.delete(uuid);
    },
  };
}

function setup(doc: SyncBlock[], rows: NoteBlockDto[]) {
  const editor = new FakeEditor(doc);
  const client = fakeClient(rows);
  const reports: string[] = [];
  let n = 0;
  const sync = new NoteBlockSync({
    client,
    pageUuid: "p",
    editor,
    initialRows: rows,
    parseRow: (r) => {
      try {
        const parsed = JSON.parse(r.content);
        return parsed.type === "alien" ? null : { ...parsed, id: r.uuid };
      } catch {
        return null;
      }
    },
    report: (error, source) => reports.push(`${source}: ${(error as Error).message}`),
    newUuid: () => `new${++n}`,
  });
  return { editor, client, reports, sync };
}

describe("NoteBlockSync", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("writes 600 ms after the last change, only what changed, with the gap's middle for an insertion", async () => {
    const a = para("a", "one");
    const b = para("b", "two");
    const { editor, client, sync } = setup([a, b], [row(a, 1000), row(b, 2000)]);
    editor.doc.splice(1, 0, para("c", "between"));
    sync.noteChange();
    await vi.advanceTimersByTimeAsync(599);
    expect(client.calls).toEqual([]);
    sync.noteChange();
    await vi.advanceTimersByTimeAsync(599);
    expect(client.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(client.calls).toEqual(["add c 1500"]);
    expect(client.store.get("c")!.plainText).toBe("between");
    expect(sync.dirty.size).toBe(0);
  });

  it("re-keys a block brought back under a deleted uuid", async () => {
    const a = para("a", "one");
    const b = para("b", "two");
    const { editor, client, sync } = setup([a, b], [row(a, 1000), row(b, 2000)]);
    editor.doc = [a];
    sync.noteChange();
    await vi.runAllTimersAsync();
    expect(client.calls).toEqual(["delete b"]);
    editor.doc = [a, b]; // undo
    sync.noteChange();
    await vi.runAllTimersAsync();
    expect(client.calls.slice(1)).toEqual(["add new1 2000"]);
    expect(editor.doc.map((x) => x.id)).toEqual(["a", "new1"]);
  });

  it("retries an add that meets a uuid conflict once under a new uuid and reports it", async () => {
    const { editor, client, reports, sync } = setup([para("x", "hello")], []);
    client.taken.add("x");
    sync.noteChange();
    await vi.runAllTimersAsync();
    expect(client.calls).toEqual(["add x 1000", "add new1 1000"]);
    expect(editor.doc[0].id).toBe("new1");
    expect(reports).toEqual(["notes.flush.rekey: notes flush: re-keyed a block after a uuid conflict"]);
  });

  it("keeps the ids dirty after a failed pass and reports the failure", async () => {
    const a = para("a", "one");
    const { editor, client, reports, sync } = setup([a], [row(a, 1000)]);
    client.failUpdates("disk full");
    editor.doc = [para("a", "one, edited")];
    sync.noteChange();
    await vi.runAllTimersAsync();
    expect(reports).toEqual(["notes.flush: notes flush failed: disk full"]);
    expect([...sync.dirty]).toEqual(["a"]);
    client.failUpdates(null);
    sync.noteChange();
    await vi.runAllTimersAsync();
    expect(JSON.parse(client.store.get("a")!.content).content[0].text).toBe("one, edited");
    expect(sync.dirty.size).toBe(0);
  });

  it("refresh replaces changed rows, inserts new ones by position, skips dirty blocks and never moves", async () => {
    const a = para("a", "one");
    const b = para("b", "two");
    const c = para("c", "three");
    const { editor, client, sync } = setup([a, b, c], [row(a, 1000), row(b, 2000), row(c, 3000)]);
    // another device: edits a and b, adds d between a and b, moves c first
    client.store.get("a")!.content = blockContentJson(para("a", "one from afar"));
    client.store.get("b")!.content = blockContentJson(para("b", "two from afar"));
    client.store.get("c")!.position = 500;
    client.store.set("d", row(para("d", "new"), 1500));
    // b is being edited here
    editor.doc[1] = para("b", "two, typing");
    sync.noteChange();
    await sync.refresh();
    expect(editor.doc.map((x) => [x.id, (x.content as { text: string }[])[0].text])).toEqual([
      ["a", "one from afar"],
      ["d", "new"],
      ["b", "two, typing"],
      ["c", "three"],
    ]);
  });

  describe("on a long page", () => {
    /** An editor that, like BlockNote, hands out the same object for a block it did not change, and counts its reads. */
    class CountingEditor extends FakeEditor {
      reads = 0;
      blocks() {
        this.reads++;
        return this.doc;
      }
    }
    /** A paragraph that counts how often its stored form is built (each build reads its props). */
    function counted(id: string, text: string, count: { builds: number }): SyncBlock {
      const block = para(id, text);
      const props = block.props;
      return Object.defineProperty(block, "props", {
        get: () => {
          count.builds++;
          return props;
        },
        enumerable: true,
      });
    }
    const longPage = (count: { builds: number }) => {
      const doc = Array.from({ length: 500 }, (_, i) => counted(`b${i}`, `block ${i}`, count));
      const rows = doc.map((b, i) => row(para(b.id, `block ${i}`), (i + 1) * 1000));
      const editor = new CountingEditor(doc);
      const client = fakeClient(rows);
      const sync = new NoteBlockSync({ client, pageUuid: "p", editor, initialRows: rows, parseRow: (r) => ({ ...JSON.parse(r.content), id: r.uuid }), report: () => {} });
      return { editor, client, sync };
    };

    it("a keystroke builds the stored form of the changed block alone, and the write sends that block alone", async () => {
      const count = { builds: 0 };
      const { editor, client, sync } = longPage(count);
      count.builds = 0;
      for (const text of ["block 7x", "block 7xy", "block 7xyz"]) {
        editor.doc[7] = counted("b7", text, count);
        sync.noteChange();
      }
      expect(count.builds).toBe(3);
      await vi.advanceTimersByTimeAsync(600);
      expect(client.calls).toEqual(["update b7 8000"]);
      // and its plain text, for the write
      expect(count.builds).toBe(4);
    });

    it("a read-back reads the document once, and again only after an insertion", async () => {
      const { editor, client, sync } = longPage({ builds: 0 });
      client.store.get("b3")!.content = blockContentJson(para("b3", "from afar"));
      client.store.set("n1", row(para("n1", "new"), 1500));
      editor.reads = 0;
      await sync.refresh();
      expect(editor.reads).toBeLessThanOrEqual(4);
      expect(editor.doc.slice(0, 5).map((b) => [b.id, (b.content as { text: string }[])[0].text])).toEqual([
        ["b0", "block 0"],
        ["n1", "new"],
        ["b1", "block 1"],
        ["b2", "block 2"],
        ["b3", "from afar"],
      ]);
      expect(editor.doc).toHaveLength(501);
    });
  });

  it("shows one empty paragraph when every block was deleted elsewhere", async () => {
    const a = para("a", "one");
    const b = para("b", "two");
    const { editor, client, sync } = setup([a, b], [row(a, 1000), row(b, 2000)]);
    client.store.clear();
    await sync.refresh();
    expect(editor.doc.map((x) => x.id)).toEqual(["empty"]);
    // the removed uuids are never written again
    editor.doc = [para("a", "one")];
    sync.noteChange();
    await vi.runAllTimersAsync();
    expect(client.calls.filter((c) => c.startsWith("add"))).toEqual(["add new1 1000"]);
  });

  it("waits with a refresh until the running flush ends", async () => {
    const { editor, client, sync } = setup([para("x", "hello")], []);
    let open!: () => void;
    client.hold(new Promise<void>((resolve) => (open = resolve)));
    sync.noteChange();
    await vi.advanceTimersByTimeAsync(600);
    await sync.refresh();
    expect(client.calls).toEqual([]);
    open();
    await vi.runAllTimersAsync();
    expect(client.calls).toEqual(["add x 1000", "list"]);
    expect(editor.doc.map((b) => b.id)).toEqual(["x"]);
  });

  it("neither writes nor deletes a row it cannot show", async () => {
    const alien: NoteBlockDto = { ...row(para("z", ""), 1500), blockType: "alien", content: '{"type":"alien"}' };
    const broken: NoteBlockDto = { ...row(para("y", ""), 1600), content: "{not json" };
    const a = para("a", "one");
    const { editor, client, sync } = setup([a], [row(a, 1000)]);
    client.store.set("z", alien);
    client.store.set("y", broken);
    await sync.refresh();
    expect(editor.doc.map((b) => b.id)).toEqual(["a"]);
    editor.doc = [para("a", "edited")];
    sync.noteChange();
    await vi.runAllTimersAsync();
    expect(client.calls).toEqual(["list", "update a 1000"]);
    expect([...client.store.keys()].sort()).toEqual(["a", "y", "z"]);
  });

  it("does not take the editor's own form of a row for a change", async () => {
    const a = para("a", "one");
    const b = para("b", "two");
    // rows written elsewhere, keys in another order than the editor's
    const odd = (block: SyncBlock, position: number) => ({ ...row(block, position), content: JSON.stringify({ props: {}, type: "paragraph", children: [], content: block.content }) });
    const { editor, client, sync } = setup([a, b], [odd(a, 1000), odd(b, 2000)]);
    editor.doc[1] = para("b", "two, edited");
    sync.noteChange();
    expect([...sync.dirty]).toEqual(["b"]);
    await vi.runAllTimersAsync();
    expect(client.calls).toEqual(["update b 2000"]);
    client.store.get("a")!.content = blockContentJson(para("a", "one from afar"));
    await sync.refresh();
    expect((editor.doc[0].content as { text: string }[])[0].text).toBe("one from afar");
  });
});
