// The built engine under node: a new database comes up at the latest schema
// holding only what the migrations seed, and failures come back as the
// engine's text.
import { beforeAll, describe, expect, it } from "vitest";
import type { LoadedModule } from "../../src/client/engine/loadEngine";
import { callNumber, loadNodeEngine, openAt } from "./support/engine";

// The stand-in entry's operations (calyra-wasm/web/src/stand_in_ffi.cpp).
const SCHEMA_VERSION = 0;
const EXECUTE = 1;
const QUERY_NUMBER = 2;

let engine: LoadedModule;

beforeAll(async () => {
  engine = await loadNodeEngine();
});

describe("the engine under node", () => {
  it("creates a new database at schema version 34 with only the seeded rows", () => {
    const handle = openAt(engine, "/fresh.db");
    try {
      expect(callNumber(engine, handle, SCHEMA_VERSION, "")).toBe(34);
      const counts: [string, number][] = [
        ["SELECT count(*) FROM lists", 1],
        ["SELECT count(*) FROM lists WHERE id = 1 AND name = 'Inbox'", 1],
        ["SELECT count(*) FROM tasks", 0],
        ["SELECT count(*) FROM note_pages", 0],
        ["SELECT count(*) FROM sync_log", 0],
        // The page's file system takes no sync and has no shared memory for a write-ahead log.
        ["SELECT synchronous FROM pragma_synchronous", 0],
        ["SELECT count(*) FROM pragma_journal_mode WHERE journal_mode = 'wal'", 0],
      ];
      for (const [sql, count] of counts) expect([sql, callNumber(engine, handle, QUERY_NUMBER, sql)]).toEqual([sql, count]);
    } finally {
      engine._cw_free(handle);
    }
  });

  it("keeps what was written across closing and opening the file, with full-text search", () => {
    const first = openAt(engine, "/kept.db");
    callNumber(engine, first, EXECUTE, "INSERT INTO lists (name) VALUES ('Groceries')");
    engine._cw_free(first);
    const again = openAt(engine, "/kept.db");
    try {
      expect(callNumber(engine, again, QUERY_NUMBER, "SELECT count(*) FROM lists WHERE name = 'Groceries'")).toBe(1);
      expect(callNumber(engine, again, QUERY_NUMBER, "SELECT count(*) FROM pragma_compile_options WHERE compile_options = 'ENABLE_FTS5'")).toBe(1);
    } finally {
      engine._cw_free(again);
    }
  });

  it("answers a failure with SQLite's own text", () => {
    const handle = openAt(engine, "/fresh.db");
    try {
      expect(() => callNumber(engine, handle, QUERY_NUMBER, "SELECT count(*) FROM no_such_table")).toThrow(
        "no such table: no_such_table",
      );
    } finally {
      engine._cw_free(handle);
    }
  });
});
