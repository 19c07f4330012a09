import { describe, expect, it } from "vitest";
import { CalyraDb, type EngineLoader } from "./CalyraDb";
import type { EngineFiles, EngineModule } from "./engineModule";
import { ABSENT_BOOLEAN } from "./marshal";
import { operations } from "./operations.generated";

type Slot = { kind: number; bytes?: Uint8Array; number?: number };

const utf8 = new TextEncoder();

/**
 * A stand-in for the compiled engine: a heap with a bump allocator, the
 * calls it received (their argument bytes copied out), and the answer the
 * test scripts for the next call.
 */
class FakeEngine implements EngineModule {
  HEAPU8 = new Uint8Array(1 << 16);
  private next = 8;
  live = new Map<number, number>();
  calls: { handle: number; op: string; args: Uint8Array }[] = [];
  opened: string[] = [];
  freed: number[] = [];
  answer: { failed: boolean; slot: Slot } = { failed: false, slot: { kind: 0 } };
  openHandle = 7;
  private slot: Slot = { kind: 0 };
  private slotAt = 0;

  _cw_alloc(size: number): number {
    const at = this.next;
    this.next += Math.max(size, 1);
    this.live.set(at, size);
    return at;
  }
  _cw_dealloc(pointer: number, size: number): void {
    expect(this.live.get(pointer)).toBe(size);
    this.live.delete(pointer);
  }
  _cw_open(path: number, pathSize: number): number {
    this.opened.push(new TextDecoder().decode(this.HEAPU8.slice(path, path + pathSize)));
    if (this.openHandle === 0) this.setSlot({ kind: 2, bytes: utf8.encode("file is not a database") });
    return this.openHandle;
  }
  _cw_free(handle: number): void {
    this.freed.push(handle);
  }
  _cw_call(handle: number, op: number, args: number, argsSize: number): number {
    this.calls.push({ handle, op: operations[op].name, args: this.HEAPU8.slice(args, args + argsSize) });
    // The engine's memory may grow during a call: the page must re-read it.
    const grown = new Uint8Array(this.HEAPU8.length * 2);
    grown.set(this.HEAPU8);
    this.HEAPU8 = grown;
    this.setSlot(this.answer.slot);
    return this.answer.failed ? 1 : 0;
  }
  private setSlot(slot: Slot) {
    this.slot = slot;
    this.slotAt = this.HEAPU8.length - 4096;
    if (slot.bytes) this.HEAPU8.set(slot.bytes, this.slotAt);
  }
  _cw_result_kind(): number {
    return this.slot.kind;
  }
  _cw_result_data(): number {
    return this.slotAt;
  }
  _cw_result_size(): number {
    return this.slot.bytes?.length ?? 0;
  }
  _cw_result_number(): number {
    return this.slot.number ?? 0;
  }

  lastArgs(): Uint8Array {
    return this.calls[this.calls.length - 1].args;
  }
}

class FakeFiles implements EngineFiles {
  removed: string[] = [];
  async load(userId: string) {
    return `/db/calyra_${userId}.db`;
  }
  async remove(userId: string) {
    this.removed.push(userId);
  }
  async written() {}
}

function loaderOf(engine: FakeEngine, files = new FakeFiles()): EngineLoader {
  return async () => ({ module: engine, files });
}

/** The expected encoding, built by hand. */
class Bytes {
  out: number[] = [];
  u8(v: number) {
    this.out.push(v);
    return this;
  }
  u32(v: number) {
    const b = new Uint8Array(4);
    new DataView(b.buffer).setUint32(0, v, true);
    this.out.push(...b);
    return this;
  }
  f64(v: number) {
    const b = new Uint8Array(8);
    new DataView(b.buffer).setFloat64(0, v, true);
    this.out.push(...b);
    return this;
  }
  text(s: string) {
    const b = utf8.encode(s);
    this.u32(b.length);
    this.out.push(...b);
    return this;
  }
  get bytes() {
    return Uint8Array.from(this.out);
  }
}

async function opened() {
  const engine = new FakeEngine();
  const db = await CalyraDb.open("user-1", loaderOf(engine));
  return { engine, db };
}

describe("CalyraDb", () => {
  it("opens the user's file and frees it once", async () => {
    const { engine, db } = await opened();
    expect(engine.opened).toEqual(["/db/calyra_user-1.db"]);
    db.free();
    db.free();
    expect(engine.freed).toEqual([7]);
    expect(() => db.listLists()).toThrow("listLists: the database was freed");
    expect(engine.live.size).toBe(0);
  });

  it("rejects an open the engine refuses with the engine's text", async () => {
    const engine = new FakeEngine();
    engine.openHandle = 0;
    await expect(CalyraDb.open("user-1", loaderOf(engine))).rejects.toThrow("file is not a database");
  });

  it("deletes the user's stored database", async () => {
    const files = new FakeFiles();
    await CalyraDb.destroyDb("user-2", loaderOf(new FakeEngine(), files));
    expect(files.removed).toEqual(["user-2"]);
  });

  it.each([
    {
      name: "optional number and text left out",
      call: (db: CalyraDb) => db.addTask(3, "Milk"),
      expected: new Bytes().f64(3).text("Milk").u8(0).u8(0).bytes,
    },
    {
      name: "optional number and text given",
      call: (db: CalyraDb) => db.addTask(3, "Milk", 12, "2026-12-20"),
      expected: new Bytes().f64(3).text("Milk").u8(1).f64(12).u8(1).text("2026-12-20").bytes,
    },
    {
      name: "optional booleans absent, false and true",
      call: (db: CalyraDb) => db.updateNoteDbView("v", null, undefined, "{}", null, true, 0),
      expected: new Bytes().text("v").u8(0).u8(0).u8(1).text("{}").u32(ABSENT_BOOLEAN).u32(1).u8(1).f64(0).bytes,
    },
    {
      name: "booleans",
      call: (db: CalyraDb) => db.setCompleted(5, false, "2026-12-17"),
      expected: new Bytes().f64(5).u32(0).text("2026-12-17").bytes,
    },
    {
      name: "JSON text as given",
      call: (db: CalyraDb) => db.historyFeed(null, 50, '["task"]'),
      expected: new Bytes().u8(0).f64(50).text('["task"]').bytes,
    },
    {
      name: "UTF-8 texts",
      call: (db: CalyraDb) => db.addReadingList("Café — 📝"),
      expected: new Bytes().text("Café — 📝").bytes,
    },
  ])("encodes $name", async ({ call, expected }) => {
    const { engine, db } = await opened();
    engine.answer = { failed: false, slot: { kind: 1, number: 1 } };
    call(db);
    expect(engine.lastArgs()).toEqual(expected);
    expect(engine.live.size).toBe(0);
  });

  it("copies bytes in and out", async () => {
    const { engine, db } = await opened();
    const data = Uint8Array.of(0, 1, 255);
    engine.answer = { failed: false, slot: { kind: 2, bytes: utf8.encode("att-uuid") } };
    expect(db.addNoteAttachment("p", "image/png", "a.png", data)).toBe("att-uuid");
    data[0] = 9;
    expect(engine.lastArgs().slice(-3)).toEqual(Uint8Array.of(0, 1, 255));

    engine.answer = { failed: false, slot: { kind: 4, bytes: Uint8Array.of(5, 6, 7) } };
    const read = db.noteAttachmentData("att-uuid");
    engine.HEAPU8.fill(0);
    expect(read).toEqual(Uint8Array.of(5, 6, 7));
  });

  it.each([
    { name: "a number", slot: { kind: 1, number: 42 }, call: (db: CalyraDb) => db.lastSeq(), result: 42 },
    {
      name: "JSON text, unparsed",
      slot: { kind: 3, bytes: utf8.encode('[{"id":1}]') },
      call: (db: CalyraDb) => db.listLists(),
      result: '[{"id":1}]',
    },
    { name: "an absent optional text", slot: { kind: 0 }, call: (db: CalyraDb) => db.syncWarning(), result: null },
    { name: "an absent record", slot: { kind: 0 }, call: (db: CalyraDb) => db.storageUsage(), result: null },
    { name: "nothing", slot: { kind: 0 }, call: (db: CalyraDb) => db.setLastSeq(3), result: undefined },
    {
      name: "a UTF-8 text",
      slot: { kind: 2, bytes: utf8.encode("Sync skipped 2 item(s) — update") },
      call: (db: CalyraDb) => db.syncWarning(),
      result: "Sync skipped 2 item(s) — update",
    },
  ])("answers $name", async ({ slot, call, result }) => {
    const { engine, db } = await opened();
    engine.answer = { failed: false, slot };
    expect(call(db)).toEqual(result);
  });

  it("throws the engine's text as an Error", async () => {
    const { engine, db } = await opened();
    engine.answer = {
      failed: true,
      slot: { kind: 2, bytes: utf8.encode("invalid argument: move_task_into: would create a cycle") },
    };
    expect(() => db.moveTaskInto(1, 2, 0)).toThrow(new Error("invalid argument: move_task_into: would create a cycle"));
    expect(engine.live.size).toBe(0);
  });

  it("refuses a text result that is not UTF-8", async () => {
    const { engine, db } = await opened();
    engine.answer = { failed: false, slot: { kind: 2, bytes: Uint8Array.of(0xff, 0xfe) } };
    expect(() => db.deviceId()).toThrow();
  });

  it("names each operation's index in the engine's table", async () => {
    const { engine, db } = await opened();
    engine.answer = { failed: false, slot: { kind: 3, bytes: utf8.encode("[]") } };
    db.listEmailAccounts();
    expect(engine.calls.map((c) => c.op)).toEqual(["listEmailAccounts"]);
    expect(operations).toHaveLength(160);
  });
});
