// One sync pass of the web edition: the engine's pending operations pushed
// in its chunks, then the server's new operations pulled into the engine,
// round by round. Every request and every write into the database belongs
// to the session the pass began in: once that session has ended the pass
// stops (SessionChangedError) and writes nothing more.

import { APP_VERSION } from "../config";
import type { SyncStatusValue } from "../types";
import {
  EmailUnverifiedError,
  QuotaExceededError,
  ServerVerificationError,
  SessionChangedError,
  SessionExpiredError,
  isOfflineError,
} from "./errors";

/** The engine operations a pass uses. */
export interface SyncEngine {
  pendingPush(): string;
  markSynced(ids: string): void;
  recordStorageUsage(usageBytes?: number | null, quotaBytes?: number | null): void;
  recordRejected(count: number): void;
  lastSeq(): number;
  deviceId(): string;
  applyPull(answer: string): string;
  syncWarning(): string | null;
}

/** A POST of the pass's session; fails with SessionChangedError once that session has ended. */
export type PassPost = <T>(path: string, body: unknown) => Promise<T>;

export const MAX_PULL_ROUNDS = 500;

interface PendingPush {
  dropped: number[];
  chunks: { request: unknown; ids: number[] }[];
}

interface UsageAnswer {
  usage_bytes?: number | null;
  quota_bytes?: number | null;
}

interface PullAnswer extends UsageAnswer {
  operations?: unknown[];
  latest_seq?: number;
}

const count = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

/**
 * Runs one pass on `db`; `current` answers whether the pass's session is
 * still the stored one. Answers the engine's sync warning (or null).
 */
export async function syncPass(db: SyncEngine, post: PassPost, current: () => boolean): Promise<string | null> {
  const stillCurrent = () => {
    if (!current()) throw new SessionChangedError();
  };
  const pending = JSON.parse(db.pendingPush()) as PendingPush;
  let rejected = 0;
  if (pending.dropped.length > 0) {
    rejected += pending.dropped.length;
    db.markSynced(JSON.stringify(pending.dropped));
  }
  for (const chunk of pending.chunks) {
    const answer = await post<UsageAnswer & { rejected?: unknown[] }>("/api/sync/push", chunk.request);
    stillCurrent();
    db.markSynced(JSON.stringify(chunk.ids));
    rejected += Array.isArray(answer?.rejected) ? answer.rejected.length : 0;
    db.recordStorageUsage(count(answer?.usage_bytes), count(answer?.quota_bytes));
  }
  if (rejected > 0) db.recordRejected(rejected);

  for (let round = 0; round < MAX_PULL_ROUNDS; round++) {
    const cursor = db.lastSeq();
    const answer = await post<PullAnswer>("/api/sync/pull", {
      device_id: db.deviceId(),
      last_seq: cursor,
      client_version: APP_VERSION,
      platform: "web",
    });
    stillCurrent();
    db.applyPull(JSON.stringify(answer));
    db.recordStorageUsage(count(answer?.usage_bytes), count(answer?.quota_bytes));
    const operations = Array.isArray(answer?.operations) ? answer.operations : [];
    const latest = count(answer?.latest_seq);
    if (operations.length === 0 || latest === null || latest <= cursor) break;
  }
  return db.syncWarning() ?? null;
}

export const OFFLINE_TEXT = "Can't reach the server — changes are kept on this device and sync when you're back online.";
export const SECURITY_TEXT =
  "Sync blocked: the server's identity could not be verified. This can indicate network interception — check your network.";

/** The status and detail a failed pass leaves, first matching case. */
export function failureStatus(error: unknown, online?: boolean): { status: SyncStatusValue; detail: string } {
  if (error instanceof ServerVerificationError) return { status: "security_error", detail: SECURITY_TEXT };
  if (error instanceof EmailUnverifiedError) return { status: "unverified", detail: error.message };
  if (error instanceof QuotaExceededError) return { status: "over_quota", detail: error.message };
  if (error instanceof SessionExpiredError) return { status: "signed_out", detail: error.message };
  if (isOfflineError(error, online)) return { status: "offline", detail: OFFLINE_TEXT };
  return { status: "error", detail: error instanceof Error ? error.message : String(error) };
}
