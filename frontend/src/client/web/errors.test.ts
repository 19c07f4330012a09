import { describe, expect, it } from "vitest";
import { answerError, EmailUnverifiedError, isOfflineError, QuotaExceededError, unauthError } from "./errors";

describe("isOfflineError", () => {
  it.each([
    [new TypeError("Failed to fetch"), true, true],
    [new TypeError("Load failed"), true, true],
    [new TypeError("NetworkError when attempting to fetch resource."), true, true],
    [new TypeError("Network request failed"), true, true],
    [new TypeError("x is not a function"), true, false],
    [new Error("Failed to fetch"), true, false],
    ["Failed to fetch", true, false],
    [new Error("HTTP 500: boom"), false, true],
  ])("%o (online %s) → %s", (error, online, expected) => {
    expect(isOfflineError(error, online)).toBe(expected);
  });
});

describe("a failed answer's error", () => {
  it.each([
    [403, '{"code":"email_unverified"}', "Verify your email address to start syncing — check your inbox for the link."],
    [403, '{"code":"forbidden","error":"admins only"}', 'HTTP 403: {"code":"forbidden","error":"admins only"}'],
    [403, "<html>", "HTTP 403: <html>"],
    [
      507,
      `{"code":"storage_quota_exceeded","usage_bytes":${1.5 * 1024 ** 3},"quota_bytes":${1024 ** 3}}`,
      "Server storage is full (1.5 GB of 1.0 GB) — delete pages, attachments or mail to keep syncing. Your changes are kept in this browser meanwhile.",
    ],
    [507, '{"code":"other"}', 'HTTP 507: {"code":"other"}'],
    [500, "boom", "HTTP 500: boom"],
    [404, "", "HTTP 404: "],
  ])("%i %s", (status, body, message) => {
    expect(answerError(status, body).message).toBe(message);
  });

  it("gives the kinds their classes, and a quota without numbers 0 bytes", () => {
    expect(answerError(403, '{"code":"email_unverified"}')).toBeInstanceOf(EmailUnverifiedError);
    const quota = answerError(507, '{"code":"storage_quota_exceeded"}') as QuotaExceededError;
    expect(quota).toBeInstanceOf(QuotaExceededError);
    expect([quota.usageBytes, quota.quotaBytes, quota.name]).toEqual([0, 0, "QuotaExceededError"]);
  });

  it.each([
    [400, '{"error":"email already registered"}', "email already registered"],
    [400, '{"error":""}', 'HTTP 400: {"error":""}'],
    [400, '{"error":7}', 'HTTP 400: {"error":7}'],
    [502, "bad gateway", "HTTP 502: bad gateway"],
  ])("signed out, %i %s → %s", (status, body, message) => {
    expect(unauthError(status, body).message).toBe(message);
  });
});
