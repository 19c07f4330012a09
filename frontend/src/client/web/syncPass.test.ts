import { describe, expect, it } from "vitest";
import {
  EmailUnverifiedError,
  QuotaExceededError,
  ServerVerificationError,
  SessionChangedError,
  SessionExpiredError,
} from "./errors";
import { FakeSyncEngine } from "./fakeEngine";
import { failureStatus, MAX_PULL_ROUNDS, OFFLINE_TEXT, SECURITY_TEXT, syncPass } from "./syncPass";

type Posted = [path: string, body: unknown];

function server(answer: (path: string, body: unknown, index: number) => unknown) {
  const posted: Posted[] = [];
  const post = async <T>(path: string, body: unknown): Promise<T> => {
    posted.push([path, body]);
    return answer(path, body, posted.length - 1) as T;
  };
  return { posted, post };
}

const emptyPull = { operations: [], latest_seq: 0 };

describe("a sync pass", () => {
  it("pushes the chunks in order and counts rejected and dropped together", async () => {
    const db = new FakeSyncEngine();
    db.pending = { dropped: [9], chunks: [{ request: { n: 1 }, ids: [1, 2] }, { request: { n: 2 }, ids: [3] }] };
    const { posted, post } = server((path, _, i) =>
      path === "/api/sync/push"
        ? { rejected: i === 0 ? [{ id: 1 }, { id: 2 }] : [], usage_bytes: 10 + i, quota_bytes: 100 }
        : emptyPull,
    );
    await syncPass(db, post, () => true);
    expect(posted.slice(0, 2)).toEqual([
      ["/api/sync/push", { n: 1 }],
      ["/api/sync/push", { n: 2 }],
    ]);
    expect(db.callsOf("markSynced")).toEqual([["[9]"], ["[1,2]"], ["[3]"]]);
    expect(db.callsOf("recordRejected")).toEqual([[3]]);
    expect(db.callsOf("recordStorageUsage").slice(0, 2)).toEqual([
      [10, 100],
      [11, 100],
    ]);
  });

  it("records no rejected count when nothing was refused", async () => {
    const db = new FakeSyncEngine();
    db.pending = { dropped: [], chunks: [{ request: {}, ids: [1] }] };
    await syncPass(db, server((path) => (path === "/api/sync/push" ? { rejected: [] } : emptyPull)).post, () => true);
    expect(db.callsOf("recordRejected")).toEqual([]);
  });

  it.each([
    ["an empty operations list", [{ operations: [], latest_seq: 7 }], 1],
    ["a latest_seq equal to the cursor", [{ operations: [{}], latest_seq: 5 }], 1],
    ["new operations, then none", [{ operations: [{}], latest_seq: 8 }, { operations: [], latest_seq: 8 }], 2],
  ])("pulls until %s", async (_, answers, rounds) => {
    const db = new FakeSyncEngine();
    db.cursor = 5;
    const { posted, post } = server((_p, _b, i) => answers[i]);
    await syncPass(db, post, () => true);
    expect(posted).toHaveLength(rounds);
    expect(posted[0]).toEqual(["/api/sync/pull", { device_id: "dev-1", last_seq: 5, client_version: "1.0.10", platform: "web" }]);
    expect(db.callsOf("applyPull")).toHaveLength(rounds);
  });

  it("stops pulling after 500 rounds", async () => {
    const db = new FakeSyncEngine();
    const { posted, post } = server((_p, body) => ({
      operations: [{}],
      latest_seq: (body as { last_seq: number }).last_seq + 1,
    }));
    await syncPass(db, post, () => true);
    expect(posted).toHaveLength(MAX_PULL_ROUNDS);
    expect(db.cursor).toBe(500);
  });

  it("answers the engine's warning", async () => {
    const db = new FakeSyncEngine();
    db.warning = "Sync skipped 2 changes";
    expect(await syncPass(db, server(() => emptyPull).post, () => true)).toBe("Sync skipped 2 changes");
  });

  it("writes nothing more once its session has ended", async () => {
    const db = new FakeSyncEngine();
    db.pending = { dropped: [], chunks: [{ request: {}, ids: [1] }] };
    let current = true;
    const { post } = server(() => {
      current = false;
      return { rejected: [] };
    });
    await expect(syncPass(db, post, () => current)).rejects.toBeInstanceOf(SessionChangedError);
    expect(db.callsOf("markSynced")).toEqual([]);
    expect(db.callsOf("applyPull")).toEqual([]);
  });
});

describe("a failed pass's status", () => {
  it.each([
    [new ServerVerificationError("response signature does not verify"), true, "security_error", SECURITY_TEXT],
    [new EmailUnverifiedError(), true, "unverified", new EmailUnverifiedError().message],
    [new QuotaExceededError(2048, 1024), true, "over_quota", new QuotaExceededError(2048, 1024).message],
    [new SessionExpiredError(), true, "signed_out", "Your session expired — sign in again."],
    [new TypeError("Failed to fetch"), true, "offline", OFFLINE_TEXT],
    [new Error("HTTP 500: boom"), false, "offline", OFFLINE_TEXT],
    [new Error("HTTP 500: boom"), true, "error", "HTTP 500: boom"],
    ["engine text", true, "error", "engine text"],
  ])("%o → %s", (error, online, status, detail) => {
    expect(failureStatus(error, online)).toEqual({ status, detail });
  });
});
