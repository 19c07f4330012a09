import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { API_METHODS } from "../api";
import { CalyraClient } from "../client";
import { fakeLocalDb, FakeLocks } from "./fakeEngine";
import { SESSION_KEY } from "./session";
import { FakeServer, memoryStorage, tokenFor } from "./testSupport";
import { NO_ACCOUNT_IN_TOKEN, SYNC_INTERVAL_MS, TEARDOWN_FAILED, WebClient, type LocalDb } from "./WebClient";

const TODAY = "2025-06-14";
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const settle = async () => {
  for (let i = 0; i < 20; i++) await tick();
};

type Db = ReturnType<typeof fakeLocalDb>;

function setup(options: { session?: string | null; locks?: FakeLocks; answers?: Record<string, unknown> } = {}) {
  const storage = memoryStorage();
  if (options.session) {
    storage.setItem(SESSION_KEY, JSON.stringify({ accessToken: tokenFor({ sub: options.session }), refreshToken: "r1", email: "e@x" }));
  }
  const server = new FakeServer()
    .on("POST /api/sync/push", { body: { rejected: [], usage_bytes: 1, quota_bytes: 2 } })
    .on("POST /api/sync/pull", { body: { operations: [], latest_seq: 0 } });
  const dbs: { userId: string; db: Db }[] = [];
  const destroyed: string[] = [];
  const hide = vi.fn();
  const deps = {
    fetch: server.fetch,
    storage,
    signer: async () => null,
    openDb: vi.fn(async (userId: string) => {
      const db = fakeLocalDb(options.answers);
      dbs.push({ userId, db });
      return db as unknown as LocalDb;
    }),
    destroyDb: vi.fn(async (userId: string) => {
      destroyed.push(userId);
    }),
    locks: options.locks,
    showWaiting: vi.fn(() => hide),
    online: () => true,
  };
  const client = new WebClient(deps);
  let changes = 0;
  client.subscribe(() => changes++);
  return { client, server, storage, dbs, destroyed, deps, hide, changes: () => changes };
}

function signIn(server: FakeServer, sub: string | null, refresh = "r1") {
  const payload = sub === null ? { exp: 1 } : { sub };
  server.on("POST /api/auth/login", { body: { access_token: tokenFor(payload), refresh_token: refresh } });
  server.on("POST /api/auth/register", { body: { access_token: tokenFor(payload), refresh_token: refresh } });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
  vi.setSystemTime(new Date(2025, 5, 14, 12, 0, 0));
});
afterEach(() => {
  vi.useRealTimers();
});

describe("signing in and out", () => {
  it("registers, stores the session, opens the user's database, syncs once and starts the loop", async () => {
    const { client, server, storage, dbs } = setup();
    signIn(server, "u1");
    expect(await client.register("e@x", "pw", "friend")).toEqual({ userId: "u1", email: "e@x" });
    expect(server.seen("POST /api/auth/register")[0].json()).toEqual({ email: "e@x", password: "pw", acquisition_source: "friend" });
    expect(JSON.parse(storage.getItem(SESSION_KEY)!)).toMatchObject({ refreshToken: "r1", email: "e@x" });
    expect(dbs.map((d) => d.userId)).toEqual(["u1"]);
    expect(server.seen("POST /api/sync/pull")).toHaveLength(1);
    expect(client.loopId).not.toBeNull();
    expect(await client.currentAuth()).toEqual({ userId: "u1", email: "e@x" });
    vi.advanceTimersByTime(SYNC_INTERVAL_MS);
    await settle();
    expect(server.seen("POST /api/sync/pull")).toHaveLength(2);
    client.stopLoop();
  });

  it("sends no acquisition source when none is given", async () => {
    const { client, server } = setup();
    signIn(server, "u1");
    await client.register("e@x", "pw");
    expect(server.seen("POST /api/auth/register")[0].json()).toEqual({ email: "e@x", password: "pw" });
    client.stopLoop();
  });

  it("refuses a sign-in whose token names no account, storing and opening nothing", async () => {
    const { client, server, storage, dbs } = setup();
    signIn(server, null);
    await expect(client.login("e@x", "pw")).rejects.toThrow(NO_ACCOUNT_IN_TOKEN);
    expect(storage.getItem(SESSION_KEY)).toBeNull();
    expect(dbs).toEqual([]);
  });

  it("fails a refused sign-in with the generic text", async () => {
    const { client, server } = setup();
    server.on("POST /api/auth/login", { status: 401, body: { error: "invalid credentials" } });
    await expect(client.login("e@x", "bad")).rejects.toThrow('HTTP 401: {"error":"invalid credentials"}');
  });

  it("resumes a stored session at start: the database opened, one pass, the loop", async () => {
    const { client, server, dbs } = setup({ session: "u7" });
    await settle();
    expect(dbs.map((d) => d.userId)).toEqual(["u7"]);
    expect(server.seen("POST /api/sync/pull")).toHaveLength(1);
    expect(client.loopId).not.toBeNull();
    client.stopLoop();
  });

  it("signs out: tells the server the refresh token and device, frees the database, stops the loop", async () => {
    const { client, server, storage, dbs, changes } = setup({ session: "u7" });
    await settle();
    server.on("POST /api/auth/logout", { status: 500, body: "down" });
    const before = changes();
    await client.logout();
    const [sent] = server.seen("POST /api/auth/logout");
    expect(sent.json()).toEqual({ refresh_token: "r1", device_id: "dev-1" });
    expect(sent.headers.get("Authorization")).toBe(`Bearer ${tokenFor({ sub: "u7" })}`);
    expect(storage.getItem(SESSION_KEY)).toBeNull();
    expect(dbs[0].db.freed).toBe(true);
    expect([client.loopId, client.dbReady]).toEqual([null, null]);
    expect(changes()).toBe(before + 1);
    await expect(client.listLists()).rejects.toThrow("not authenticated");
  });

  it("deletes the account: the server first, then the local database, freed before it is destroyed", async () => {
    const { client, server, storage, dbs, destroyed } = setup({ session: "u7" });
    await settle();
    server.on("POST /api/account/delete", { status: 204 });
    await client.deleteAccount("pw");
    expect(server.seen("POST /api/account/delete")[0].json()).toEqual({ password: "pw" });
    expect(dbs[0].db.freed).toBe(true);
    expect(destroyed).toEqual(["u7"]);
    expect(storage.getItem(SESSION_KEY)).toBeNull();
  });

  it("deletes the account even when the local teardown fails, saying so in the console", async () => {
    const { client, server, deps, storage } = setup({ session: "u7" });
    await settle();
    server.on("POST /api/account/delete", { status: 204 });
    deps.destroyDb.mockRejectedValueOnce(new Error("idb blocked"));
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await client.deleteAccount("pw");
    expect(logged).toHaveBeenCalledWith(TEARDOWN_FAILED, expect.any(Error));
    expect(storage.getItem(SESSION_KEY)).toBeNull();
    logged.mockRestore();
  });

  it("keeps the session when the server refuses the deletion", async () => {
    const { client, server, storage } = setup({ session: "u7" });
    await settle();
    server.on("POST /api/account/delete", { status: 403, body: { error: "wrong password" } });
    await expect(client.deleteAccount("bad")).rejects.toThrow('HTTP 403: {"error":"wrong password"}');
    expect(storage.getItem(SESSION_KEY)).not.toBeNull();
    client.stopLoop();
  });
});

describe("sync passes", () => {
  it("runs one pass at a time; requests meanwhile share one pass after it", async () => {
    const { client, server } = setup({ session: "u1" });
    await settle();
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    server.on("POST /api/sync/pull", async () => {
      await gate;
      return { body: { operations: [], latest_seq: 0 } };
    });
    const first = client.syncNow();
    await settle();
    const second = client.syncNow();
    const third = client.syncNow();
    expect(second).toBe(third);
    release();
    await Promise.all([first, second, third]);
    expect(server.seen("POST /api/sync/pull")).toHaveLength(2 + 1);
    client.stopLoop();
  });

  it("stops a pass unwritten when its session ends meanwhile, and the next account gets its own database", async () => {
    const { client, server, dbs } = setup({ session: "u1" });
    await settle();
    const old = dbs[0].db;
    old.pending = { dropped: [], chunks: [{ request: { from: "u1" }, ids: [1] }] };
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    server.on("POST /api/sync/push", async () => {
      await gate;
      return { body: { rejected: [] } };
    });
    const pass = client.syncNow();
    await settle();
    await client.logout();
    server.on("POST /api/sync/push", { body: { rejected: [] } });
    signIn(server, "u2", "r2");
    const signingIn = client.login("other@x", "pw");
    release();
    await pass;
    await signingIn;
    expect(old.callsOf("markSynced")).toEqual([]);
    expect(old.freed).toBe(true);
    expect(dbs.map((d) => d.userId)).toEqual(["u1", "u2"]);
    const pushes = server.seen("POST /api/sync/push");
    expect(pushes.every((p) => p.headers.get("Authorization") === `Bearer ${tokenFor({ sub: "u1" })}`)).toBe(true);
    expect(client.syncStatus()).toBe("idle");
    client.stopLoop();
  });

  it("signs out when the refresh token is refused during a pass", async () => {
    const { client, server, storage, dbs } = setup({ session: "u1" });
    await settle();
    server.on("POST /api/sync/pull", { status: 401, body: "" }).on("POST /api/auth/refresh", { status: 401, body: "" });
    await expect(client.syncNow()).rejects.toMatchObject({ name: "SessionExpiredError" });
    expect([client.syncStatus(), client.syncStatusDetail()]).toEqual(["signed_out", "Your session expired — sign in again."]);
    expect(storage.getItem(SESSION_KEY)).toBeNull();
    expect([client.loopId, dbs[0].db.freed]).toEqual([null, true]);
  });

  it("records the server's usage when storage is full", async () => {
    const { client, server, dbs } = setup({ session: "u1" });
    await settle();
    dbs[0].db.pending = { dropped: [], chunks: [{ request: {}, ids: [1] }] };
    server.on("POST /api/sync/push", { status: 507, body: { code: "storage_quota_exceeded", usage_bytes: 2048, quota_bytes: 1024 } });
    await expect(client.syncNow()).rejects.toMatchObject({ name: "QuotaExceededError" });
    expect(client.syncStatus()).toBe("over_quota");
    expect(client.syncStatusDetail()).toContain("Server storage is full (2.0 KB of 1.0 KB)");
    expect(dbs[0].db.callsOf("recordStorageUsage").at(-1)).toEqual([2048, 1024]);
    client.stopLoop();
  });

  it("tells the engine's warning when idle", async () => {
    const { client, server, dbs } = setup({ session: "u1" });
    await settle();
    dbs[0].db.warning = "Sync skipped 1 change";
    await client.syncNow();
    expect([client.syncStatus(), client.syncStatusDetail()]).toEqual(["warning", "Sync skipped 1 change"]);
    expect(server.seen("POST /api/sync/pull").length).toBeGreaterThan(0);
    client.stopLoop();
  });

  it("does nothing signed out", async () => {
    const { client, server } = setup();
    await client.syncNow();
    expect([server.requests, client.syncStatus()]).toEqual([[], "idle"]);
  });
});

describe("one tab per database", () => {
  it("waits, saying so, while another tab holds the user's database", async () => {
    const locks = new FakeLocks();
    const letGo = locks.holdElsewhere("calyra_u1.db");
    const { client, dbs, deps, hide } = setup({ session: "u1", locks });
    await settle();
    expect(deps.showWaiting).toHaveBeenCalledTimes(1);
    expect(dbs).toEqual([]);
    letGo();
    await settle();
    expect(hide).toHaveBeenCalled();
    expect(dbs.map((d) => d.userId)).toEqual(["u1"]);
    expect(locks.isHeld("calyra_u1.db")).toBe(true);
    await client.logout();
    await settle();
    expect(locks.isHeld("calyra_u1.db")).toBe(false);
  });
});

type Call = [method: string, args: unknown[]];

describe("the data through the engine", () => {
  // client call → the engine operation and its arguments
  const rows: [Call, string, unknown[]][] = [
    [["addTask", [1, "T", { sectionId: 4 }]], "addTask", [1, "T", 4, undefined]],
    [["addTask", [1, "T"]], "addTask", [1, "T", undefined, undefined]],
    [["setCompleted", [3, true]], "setCompleted", [3, true, TODAY]],
    [["completeRecurring", [3, "2025-07-01"]], "completeRecurring", [3, "2025-07-01", TODAY]],
    [["setPageCompleted", [5, false]], "setPageCompleted", [5, false, TODAY]],
    [["addList", ["Inbox"]], "addTaskList", ["Inbox", "list"]],
    [["deleteList", [2]], "deleteTaskList", [2]],
    [["renameList", [2, "N"]], "renameTaskList", [2, "N"]],
    [["addNotePage", [null, "P"]], "addNotePage", [null, "P", "page", undefined]],
    [["addProjectItem", [{ projectId: 1, name: "I" }]], "addProjectItem", ["", 1, undefined, "I", undefined, undefined, false, 0, undefined]],
    [["getHistoryFeed", []], "historyFeed", [0, 100, "[]"]],
    [["getHistoryFeed", [{ beforeId: 9, limit: 20, entityTypes: ["task"] }]], "historyFeed", [9, 20, '["task"]']],
    [["getEntityHistory", ["u"]], "entityHistory", ["u", 0, 100]],
    [["createVault", ["V", "pw", ["notes"]]], "createVault", ["V", "pw", '["notes"]']],
    [["updateVaultSettings", ["v", { apps: ["todo"] }]], "updateVaultSettings", ["v", undefined, undefined, '["todo"]']],
    [["updateVaultSettings", ["v", { name: "N" }]], "updateVaultSettings", ["v", "N", undefined, null]],
    [
      ["addEmailDraft", [{ accountId: 1, toAddrs: ["a@b"], ccAddrs: [], bccAddrs: [], subject: "S", bodyText: "B", bodyHtml: "", replyKind: "new" }]],
      "addEmailDraft",
      [1, '["a@b"]', "[]", "[]", "S", "B", "", "new", undefined, undefined],
    ],
    [["updateNoteDbView", ["v", { position: 2, isDefault: true }]], "updateNoteDbView", ["v", undefined, undefined, undefined, undefined, true, 2]],
    [["updateNoteDbRow", ["r", { data: "{}" }]], "updateNoteDbRow", ["r", "{}", undefined]],
    [["moveTaskInto", [1, null, 0]], "moveTaskInto", [1, null, 0]],
    [["setTitle", [1, "x"]], "setTitle", [1, "x"]],
    [["listTasksDueInRange", ["a", "b"]], "listTasksDueInRange", ["a", "b"]],
  ];

  it.each(rows)("%j calls %s", async ([method, args], operation, engineArgs) => {
    const { client, dbs } = setup({ session: "u1", answers: { createVault: '{"uuid":"v","recoveryCode":"c"}' } });
    await settle();
    await (client as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>)[method](...args);
    const own = dbs[0].db.calls.filter((c) => c[0] === operation);
    expect(own).toEqual([[operation, ...engineArgs]]);
    client.stopLoop();
  });

  it("parses JSON answers and passes numbers, texts and bytes as they are", async () => {
    const bytes = new Uint8Array([1, 2]);
    const { client } = setup({
      session: "u1",
      answers: { listLists: '[{"id":1}]', addNoteTag: "tag-uuid", countEmailMessages: 7, noteAttachmentData: bytes, storageUsage: null },
    });
    await settle();
    expect(await client.listLists()).toEqual([{ id: 1 }]);
    expect(await client.addNoteTag("t", null)).toBe("tag-uuid");
    expect(await client.countEmailMessages(1)).toBe(7);
    expect(await client.noteAttachmentData("a")).toBe(bytes);
    expect(await client.storageUsage()).toBeNull();
    client.stopLoop();
  });

  it.each([
    ["addCalendar", ["C"], { notified: true, synced: true }],
    ["unlockVault", ["v", "pw"], { notified: true, synced: false }],
    ["changeVaultPassword", ["v", "a", "b"], { notified: false, synced: true }],
    ["listLists", [], { notified: false, synced: false }],
  ] as const)("follows the after-change table for %s", async (method, args, expected) => {
    const { client, server, changes } = setup({ session: "u1" });
    await settle();
    const pulls = server.seen("POST /api/sync/pull").length;
    const before = changes();
    await (client as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>)[method](...args);
    await settle();
    const notified = changes() - before - (server.seen("POST /api/sync/pull").length > pulls ? 1 : 0) > 0;
    expect({ notified, synced: server.seen("POST /api/sync/pull").length > pulls }).toEqual(expected);
    client.stopLoop();
  });

  it("rejects with the engine's own text and neither notifies nor syncs", async () => {
    const { client, server, dbs, changes } = setup({ session: "u1" });
    await settle();
    const db = dbs[0].db as unknown as Record<string, unknown>;
    const pulls = server.seen("POST /api/sync/pull").length;
    const before = changes();
    Object.defineProperty(db, "unlockVault", {
      value: () => {
        throw new Error("wrong-secret");
      },
    });
    await expect(client.unlockVault("v", "bad")).rejects.toThrow("wrong-secret");
    await settle();
    expect([changes(), server.seen("POST /api/sync/pull").length]).toEqual([before, pulls]);
    client.stopLoop();
  });

  it("serves every method of the interface, none left to the base's not-implemented default", () => {
    const base = CalyraClient.prototype as unknown as Record<string, unknown>;
    const web = WebClient.prototype as unknown as Record<string, unknown>;
    const inherited = ["initialModule", "checkForUpdate", "installUpdate", "revealExtensionFolder", "fetchOfflineContent", "saveFile"];
    const unserved = API_METHODS.filter((m) => web[m] === base[m] && !inherited.includes(m));
    expect(unserved).toEqual([]);
  });
});
