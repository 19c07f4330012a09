// The built engine under node, through the page's CalyraDb: a new database
// comes up at the latest schema, the operations keep what they wrote across
// closing and opening, and failures come back as the desktop's texts.
import { beforeAll, describe, expect, it } from "vitest";
import { CalyraDb, type EngineLoader } from "../../src/client/engine/CalyraDb";
import type { LoadedModule } from "../../src/client/engine/loadEngine";
import { loadNodeEngine } from "./support/engine";

let engine: LoadedModule;
// The database files in the engine's memory file system, one per user.
const loader: EngineLoader = async () => ({
  module: engine,
  files: { load: async (userId) => `/calyra_${userId}.db`, remove: async () => {}, written: async () => {} },
});

beforeAll(async () => {
  engine = await loadNodeEngine();
});

const parsed = <T>(text: string): T => JSON.parse(text) as T;

describe("the engine under node", () => {
  it("keeps a list and its tasks across closing and opening, and finds them by search", async () => {
    const first = await CalyraDb.open("kept", loader);
    const listId = first.addTaskList("Groceries", "list");
    first.addTask(listId, "Buy oat milk", null, "2026-12-18");
    first.addTask(listId, "Buy bread");
    first.free();
    const again = await CalyraDb.open("kept", loader);
    try {
      const lists = parsed<{ id: number; name: string }[]>(again.listLists());
      expect(lists.map((l) => l.name)).toContain("Groceries");
      const tasks = parsed<{ title: string; dueDate: string | null; listId: number }[]>(again.listTasks(listId));
      expect(tasks.map((t) => [t.title, t.dueDate])).toEqual([
        ["Buy oat milk", "2026-12-18"],
        ["Buy bread", null],
      ]);
      expect(again.searchAll("oat")).toContain("Buy oat milk");
    } finally {
      again.free();
    }
  });

  it("answers failures with the desktop's texts", async () => {
    const db = await CalyraDb.open("failures", loader);
    try {
      const listId = db.addTaskList("Work", "list");
      const parent = db.addTask(listId, "Parent");
      const child = db.addTask(listId, "Child");
      db.moveTaskInto(child, parent, 0);
      expect(() => db.moveTaskInto(parent, child, 0)).toThrow("move_task_into: would create a cycle");
      // Argon2id and the key wrapping run in the engine too: only the right password opens the vault.
      const vault = parsed<{ uuid: string }>(db.createVault("Private", "correct horse battery", '["notes"]')).uuid;
      db.relockVault(vault);
      expect(() => db.unlockVault(vault, "wrong password")).toThrow("wrong-secret");
      db.unlockVault(vault, "correct horse battery");
    } finally {
      db.free();
    }
  });

  it("refuses operations on a freed instance", async () => {
    const db = await CalyraDb.open("freed", loader);
    db.free();
    expect(() => db.listLists()).toThrow();
  });
});
