import { describe, expect, it } from "vitest";
import { parseServerTime } from "../services/devices";
import {
  artifactLabel,
  countOf,
  diskView,
  flagReach,
  formatUptime,
  longGone,
  mailChips,
  meansUnavailable,
  quotaShare,
  releaseStatusTone,
  sentryTime,
  signingChip,
  signupDays,
  updatedText,
  webAddress,
} from "./logic";

const GB = 1024 ** 3;

describe("formatUptime", () => {
  it.each([
    [0, "0m"],
    [59, "0m"],
    [3_599, "59m"],
    [3_600, "1h 0m"],
    [172_799, "47h 59m"],
    [172_800, "2d 0h"],
    [200_000, "2d 7h"],
  ])("%i s reads %s", (secs, text) => expect(formatUptime(secs)).toBe(text));
});

describe("the updated line", () => {
  it.each([
    [0, "updated 0s ago"],
    [59_999, "updated 59s ago"],
    [60_000, "updated 1m ago"],
    [150_000, "updated 3m ago"],
  ])("%i ms reads %s", (ms, text) => expect(updatedText(ms)).toBe(text));
});

describe("diskView", () => {
  it.each([
    ["a null figure", { total_bytes: 100 * GB, available_bytes: null, used_percent: 10 }],
    ["a null percentage", { total_bytes: 100 * GB, available_bytes: 5 * GB, used_percent: null }],
    ["no record", null],
  ])("%s gives no meter", (_, disk) => expect(diskView(disk)).toBeNull());

  it.each([
    [104.2, 100, "red", "104.2% used"],
    [90, 90, "red", "90.0% used"],
    [89.9, 89.9, "amber", "89.9% used"],
    [75, 75, "amber", "75.0% used"],
    [74.9, 74.9, "primary", "74.9% used"],
    [-3, 0, "primary", "-3.0% used"],
  ])("%d %% fills %d %% in %s", (percent, fill, tone, text) => {
    const view = diskView({ total_bytes: 100 * GB, available_bytes: 25 * GB, used_percent: percent })!;
    expect(view).toMatchObject({ fill, tone, percent: text });
    expect(view.line).toBe("75.0 GB used of 100.0 GB · 25.0 GB free");
  });
});

describe("the not-set-up markers", () => {
  it.each([
    ["HTTP 501: sentry", "sentry", true],
    ["HTTP 501: not implemented", "releases", true],
    ["Not Configured", "sentry", true],
    ["sentry is not configured on this server", "releases", true],
    ["HTTP 5010: odd", "sentry", false],
    ["HTTP 500: 501 rows", "sentry", true],
    ["no releases", "releases", true],
    ["No Releases published", "sentry", false],
    ["HTTP 502: bad gateway", "releases", false],
  ] as const)("%j for %s: %s", (text, section, hidden) => expect(meansUnavailable(text, section)).toBe(hidden));
});

describe("signupDays", () => {
  const now = Date.UTC(2026, 11, 17, 23, 30); // late evening UTC: still the 17th there
  it("covers the 30 UTC days ending today, gaps at 0, bars by the busiest day", () => {
    const { days, total } = signupDays(
      [
        { day: "2026-12-17", count: 4 },
        { day: "2026-12-01", count: 2 },
        { day: "2026-11-17", count: 9 }, // the 31st day back: outside
      ],
      now,
    );
    expect(days).toHaveLength(30);
    expect(days[0]).toEqual({ day: "2026-11-18", count: 0, height: 0 });
    expect(days[29]).toEqual({ day: "2026-12-17", count: 4, height: 1 });
    expect(days.find((d) => d.day === "2026-12-01")!.height).toBe(0.5);
    expect(total).toBe(6);
  });

  it("counts nothing without sign-ups, and the largest count is at least 1", () => {
    const { days, total } = signupDays([], now);
    expect(total).toBe(0);
    expect(days.every((d) => d.height === 0)).toBe(true);
  });
});

describe("server times", () => {
  it.each([
    ["2026-12-17 04:30:00", Date.UTC(2026, 11, 17, 4, 30)],
    ["2026-12-17T04:30:00Z", Date.UTC(2026, 11, 17, 4, 30)],
    ["2026-12-17T06:30:00+02:00", Date.UTC(2026, 11, 17, 4, 30)],
    [sentryTime("2026-12-17T04:30:00.123456Z"), Date.UTC(2026, 11, 17, 4, 30)],
    ["yesterday", null],
  ])("%s is read as UTC", (text, at) => expect(parseServerTime(text)).toBe(at));

  it("greys a device last seen more than 90 days ago", () => {
    const now = Date.UTC(2026, 11, 17, 12);
    const daysAgo = (n: number) => new Date(now - n * 86_400_000).toISOString().replace("T", " ").slice(0, 19);
    expect(longGone(daysAgo(91), now)).toBe(true);
    expect(longGone(daysAgo(89), now)).toBe(false);
    expect(longGone("never", now)).toBe(false);
  });
});

describe("chips and labels", () => {
  it.each([
    ["READY_FOR_SALE", "green"],
    ["ready for sale", "green"],
    ["developer rejected", "orange"],
    ["EXPIRED", "orange"],
    ["processing", "grey"],
  ])("release status %s is %s", (status, tone) => expect(releaseStatusTone(status)).toBe(tone));

  it.each([
    ["trusted", { text: "trusted", tone: "green" }],
    ["signed", { text: "signed", tone: "grey" }],
    ["none", { text: "not signed", tone: "orange" }],
    ["notarized?", { text: "unknown", tone: "grey" }],
    [null, null],
  ])("signing %j", (signing, chip) => expect(signingChip(signing)).toEqual(chip));

  it.each([
    [{ channel: "stable", filename: "Qiro.exe", url: "https://h/Qiro.exe" }, "Qiro.exe"],
    [{ channel: "testflight", url: "https://asc/x" }, "App Store Connect"],
    [{ channel: "appstore", url: "https://apps/x" }, "App Store"],
    [{ channel: "beta", url: "https://h/x.zip" }, "https://h/x.zip"],
  ])("artifact %j reads %s", (release, label) => expect(artifactLabel(release)).toBe(label));

  it("orders the queue's statuses pending, failed, done, then the rest as sent", () => {
    expect(mailChips({ sending: 1, done: 5, failed: 2, held: 3 }).map((c) => `${c.status}:${c.tone}`)).toEqual([
      "failed:red",
      "done:grey",
      "sending:grey",
      "held:grey",
    ]);
    expect(mailChips({ pending: 1 })[0].tone).toBe("amber");
    expect(mailChips({})).toEqual([]);
  });

  it.each([
    [79.6, "80%", "orange"],
    [79.4, "79%", null],
    [100, "100%", "red"],
  ])("a share of %d %% reads %s", (percent, text, tone) => expect(quotaShare(percent)).toEqual({ text, tone }));

  it.each([
    [{ enabled_for_all: true, user_ids: ["a"] }, "Enabled for every account; individual toggles are moot until switched off."],
    [{ enabled_for_all: false, user_ids: [] }, "Enabled for no one."],
    [{ enabled_for_all: false, user_ids: ["a"] }, "Enabled for 1 account."],
    [{ enabled_for_all: false, user_ids: ["a", "b"] }, "Enabled for 2 accounts."],
  ])("flag reach %j", (flag, text) => expect(flagReach(flag)).toBe(text));

  it.each([
    [1, "1 user"],
    [0, "0 users"],
  ])("countOf %i", (n, text) => expect(countOf(n, "user")).toBe(text));

  it.each([
    ["https://sentry.example/issues/1", "https://sentry.example/issues/1"],
    ["http://h/x", "http://h/x"],
    ["javascript:alert(1)", null],
    ["data:text/html,hi", null],
    [42, null],
  ])("links %j only as a web address", (url, kept) => expect(webAddress(url)).toBe(kept));
});
