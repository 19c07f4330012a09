// The failures of the web client's server calls, and how a failed answer
// becomes one of them.

import { formatBytes } from "../../services/formatBytes";

export class SessionExpiredError extends Error {
  override name = "SessionExpiredError";
  constructor() {
    super("Your session expired — sign in again.");
  }
}

export class EmailUnverifiedError extends Error {
  override name = "EmailUnverifiedError";
  constructor() {
    super("Verify your email address to start syncing — check your inbox for the link.");
  }
}

export class QuotaExceededError extends Error {
  override name = "QuotaExceededError";
  constructor(
    readonly usageBytes: number,
    readonly quotaBytes: number,
  ) {
    super(
      `Server storage is full (${formatBytes(usageBytes)} of ${formatBytes(quotaBytes)}) — delete pages, ` +
        "attachments or mail to keep syncing. Your changes are kept in this browser meanwhile.",
    );
  }
}

export class ServerVerificationError extends Error {
  override name = "ServerVerificationError";
  constructor(readonly reason: string) {
    super(`server failed a security check: ${reason}`);
  }
}

/** Work begun for a session that has since been signed out or replaced; it stops without a trace. */
export class SessionChangedError extends Error {
  override name = "SessionChangedError";
  constructor() {
    super("the session changed while the work was running");
  }
}

export const NOT_AUTHENTICATED = "not authenticated";

/** "HTTP " + status + ": " + the body text. */
export function httpError(status: number, body: string): Error {
  return new Error(`HTTP ${status}: ${body}`);
}

function byteCount(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** The error of a failed answer to a signed-in request. */
export function answerError(status: number, body: string): Error {
  if (status === 403 || status === 507) {
    let parsed: unknown;
    try {
      parsed = JSON.parse(body);
    } catch {
      return httpError(status, body);
    }
    const record = typeof parsed === "object" && parsed !== null ? (parsed as Record<string, unknown>) : {};
    if (status === 403 && record.code === "email_unverified") return new EmailUnverifiedError();
    if (status === 507 && record.code === "storage_quota_exceeded") {
      return new QuotaExceededError(byteCount(record.usage_bytes), byteCount(record.quota_bytes));
    }
  }
  return httpError(status, body);
}

/** The error of a failed answer to a request made signed out: the body's `error` text when it has one. */
export function unauthError(status: number, body: string): Error {
  try {
    const parsed: unknown = JSON.parse(body);
    const error = typeof parsed === "object" && parsed !== null ? (parsed as Record<string, unknown>).error : undefined;
    if (typeof error === "string" && error !== "") return new Error(error);
  } catch {
    // not JSON: the generic text
  }
  return httpError(status, body);
}

const OFFLINE_MESSAGE = /failed to fetch|load failed|networkerror|network request failed/i;

/** Whether a failure means the server cannot be reached: the browser says it is offline, or fetch could not connect. */
export function isOfflineError(error: unknown, online: boolean = typeof navigator === "undefined" || navigator.onLine): boolean {
  if (!online) return true;
  return error instanceof TypeError && OFFLINE_MESSAGE.test(error.message);
}
