import { describe, expect, it } from "vitest";
import { formatBytes } from "../../services/formatBytes";
import { captureAcquisitionSource, readAcquisitionSource, REF_KEY } from "./acquisition";
import { failureReason } from "./failureReason";

const HOUR = 3600_000;

describe("acquisition source", () => {
  it.each([
    ["?ref=newsletter", "newsletter"],
    ["?utm_source=blog.post/2", "blog.post/2"],
    ["?ref=%20padded%20", "padded"],
    ["?ref=" + "a".repeat(64), "a".repeat(64)],
    ["?ref=" + "a".repeat(65), null],
    ["?ref=two%20words", null],
    ["?ref=me@example.com", null],
    ["", null],
  ])("%s stores %s", (search, expected) => {
    captureAcquisitionSource(search, 1_000);
    expect(readAcquisitionSource(1_000)).toBe(expected);
  });

  it("keeps a source less than 720 hours old against a new ref, and replaces an older one", () => {
    captureAcquisitionSource("?ref=first", 0);
    captureAcquisitionSource("?ref=second", 719 * HOUR);
    expect(readAcquisitionSource(719 * HOUR)).toBe("first");
    captureAcquisitionSource("?ref=third", 721 * HOUR);
    expect(readAcquisitionSource(721 * HOUR)).toBe("third");
  });

  it("removes a malformed record", () => {
    localStorage.setItem(REF_KEY, "{broken");
    captureAcquisitionSource("", 0);
    expect(localStorage.getItem(REF_KEY)).toBeNull();
  });
});

describe("failure reasons", () => {
  it.each([
    ["Email already registered", "email_taken"],
    ["invalid email address", "invalid_email"],
    ["password must be at least 8 characters", "weak_password"],
    ["Invalid credentials", "invalid_credentials"],
    ["Failed to fetch", "network"],
    ["network unreachable", "network"],
    ["Load failed", "network"],
    ["server exploded", "other"],
  ])("%s → %s", (text, reason) => {
    expect(failureReason(text)).toBe(reason);
  });
});

describe("formatBytes", () => {
  it.each([
    [NaN, "0 B"],
    [-5, "0 B"],
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [5 * 1024 ** 3, "5.0 GB"],
    [3 * 1024 ** 5, "3072.0 TB"],
  ])("%d → %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
