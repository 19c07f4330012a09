import { describe, expect, it } from "vitest";
import { entryTime, originText, relativeTime } from "./time";

const NOW = Date.parse("2026-03-10T12:00:00Z");
const MIN = 60_000;

describe("entryTime", () => {
  it.each<[string, number]>([
    ["2026-03-10 12:00:00.000", NOW],
    ["2026-03-10 11:59:30.500", NOW - 29_500],
    ["not a time", 0],
    ["", 0],
  ])("%j reads as UTC: %d", (text, ms) => {
    expect(entryTime(text)).toBe(ms);
  });
});

describe("relativeTime", () => {
  it.each<[string, number, string]>([
    ["a moment ago", 10_000, "just now"],
    ["59 seconds", 59_000, "just now"],
    ["one minute", MIN, "1 min ago"],
    ["90 seconds", 90_000, "1 min ago"],
    ["two minutes", 2 * MIN, "2 min ago"],
    ["59 minutes", 59 * MIN, "59 min ago"],
    ["60 minutes", 60 * MIN, "1 h ago"],
    ["119 minutes", 119 * MIN, "1 h ago"],
    ["47 hours", 47 * 60 * MIN, "47 h ago"],
    ["the future", -5 * MIN, "just now"],
  ])("%s", (_case, ago, text) => {
    expect(relativeTime(NOW - ago, NOW)).toBe(text);
  });

  it("shows the date from 48 hours on, and nothing without a time", () => {
    const then = NOW - 48 * 60 * MIN;
    expect(relativeTime(then, NOW)).toBe(new Date(then).toLocaleDateString());
    expect(relativeTime(0, NOW)).toBe("");
  });
});

describe("originText", () => {
  it.each<[string, "local" | "remote", string | null, string | null]>([
    ["another device by its id", "remote", "0123456789abcdef", "from 01234567"],
    ["another device without one", "remote", null, "from another device"],
    ["this device", "local", "0123456789abcdef", null],
  ])("%s", (_case, origin, deviceId, text) => {
    expect(originText({ origin, deviceId })).toBe(text);
  });
});
