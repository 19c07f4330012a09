import { describe, expect, it } from "vitest";
import { buildMembership } from "../services/vaults/membership";
import type { VaultDto } from "../client/types";
import {
  canDeleteAccount,
  deleteFailureText,
  deletePhrase,
  formatRelativeTime,
  importLine,
  securableContainers,
  serverStorageView,
  storageSlices,
  unvaulted,
  appsWith,
  versionMark,
} from "./logic";

const NOW = Date.parse("2026-12-17T12:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString().slice(0, 19).replace("T", " ");
const MIN = 60_000;

describe("formatRelativeTime", () => {
  it.each([
    [ago(1 * MIN), "just now"],
    [ago(2 * MIN), "2 min ago"],
    [ago(59 * MIN), "59 min ago"],
    [ago(60 * MIN), "1 h ago"],
    [ago(90 * MIN), "2 h ago"],
    [ago(47 * 60 * MIN), "47 h ago"],
    ["garbage", "garbage"],
    ["", ""],
  ])("%s → %s", (text, expected) => {
    expect(formatRelativeTime(text, NOW)).toBe(expected);
  });

  it("writes the local date from 48 hours on, and reads ISO texts with a zone", () => {
    const at = NOW - 48 * 60 * MIN;
    expect(formatRelativeTime(ago(48 * 60 * MIN), NOW)).toBe(new Date(at).toLocaleDateString());
    expect(formatRelativeTime(new Date(NOW - 5 * MIN).toISOString(), NOW)).toBe("5 min ago");
  });
});

describe("serverStorageView", () => {
  const MB = 1024 * 1024;
  it.each([
    [{ usage_bytes: 5 * MB, quota_bytes: null }, "5.0 MB · no limit", null],
    [{ usage_bytes: 5 * MB, quota_bytes: 0 }, "5.0 MB · no limit", null],
    [{ usage_bytes: 50 * MB, quota_bytes: 100 * MB }, "50.0 MB of 100.0 MB (50%)", { percent: 50, fill: 50, level: "normal" }],
    [{ usage_bytes: 80 * MB, quota_bytes: 100 * MB }, "80.0 MB of 100.0 MB (80%)", { percent: 80, fill: 80, level: "nearly-full" }],
    [{ usage_bytes: 100 * MB, quota_bytes: 100 * MB }, "100.0 MB of 100.0 MB (100%)", { percent: 100, fill: 100, level: "full" }],
    [{ usage_bytes: 150 * MB, quota_bytes: 100 * MB }, "150.0 MB of 100.0 MB (150%)", { percent: 150, fill: 100, level: "full" }],
  ])("%o", (usage, line, meter) => {
    expect(serverStorageView(usage)).toEqual({ line, meter });
  });
});

describe("storageSlices", () => {
  it("drops empty categories, sorts largest first and lays the arcs end to end from the top", () => {
    const slices = storageSlices({ todo: 100, notes: 300, email: 0, mystery: 100 });
    expect(slices.map((s) => [s.key, s.label, s.colour, s.share, s.offset])).toEqual([
      ["notes", "Notes", "#f59e0b", 60, -0],
      ["todo", "Todo", "#10b981", 20, -60],
      ["mystery", "mystery", "#94a3b8", 20, -80],
    ]);
  });

  it("is empty when every category is 0", () => {
    expect(storageSlices({ todo: 0, notes: 0 })).toEqual([]);
  });
});

describe("importLine", () => {
  it.each([
    [{ imported: 1, pages_restored: 1, rejected: 0 }, "Imported 1 item · 1 offline page"],
    [{ imported: 1234, pages_restored: 0, rejected: 2 }, `Imported ${(1234).toLocaleString()} items · 2 skipped`],
    [{ imported: 0, pages_restored: 3, rejected: ["a"] }, "Imported 0 items · 3 offline pages · 1 skipped"],
    [{ imported: 2, pages_restored: 0, rejected: [] }, "Imported 2 items"],
  ])("%o", (result, line) => {
    expect(importLine(result)).toBe(line);
  });
});

describe("account deletion", () => {
  it.each([
    ["ANN@EXAMPLE.COM ", "ann@example.com", "pw", false, true],
    ["ann@example.com", "ann@example.com", "", false, false],
    ["ann@example.com", "ann@example.com", "pw", true, false],
    ["ann@example.org", "ann@example.com", "pw", false, false],
    ["Delete my account", deletePhrase(""), "pw", false, true],
    ["", deletePhrase(""), "pw", false, false],
  ])("typed %j for %j, password %j, running %j → %j", (typed, phrase, password, running, enabled) => {
    expect(canDeleteAccount(typed, phrase, password, running)).toBe(enabled);
  });

  it.each([
    ["HTTP 401 Unauthorized: invalid credentials", "Wrong password."],
    ["bad Credential", "Wrong password."],
    ["UNAUTHORIZED", "Wrong password."],
    ["HTTP 403 Forbidden: wrong password", "HTTP 403 Forbidden: wrong password"],
    ["network down", "network down"],
  ])("failure %j shows %j", (text, shown) => {
    expect(deleteFailureText(text)).toBe(shown);
  });
});

describe("securable containers", () => {
  const page = (uuid: string, parentUuid: string | null, title: string) =>
    ({ uuid, parentUuid, title, icon: null, favorite: false, position: 0, kind: "page", updatedAt: "" }) as const;
  const list = (id: number, uuid: string, kind: "list" | "group") => ({ id, uuid, name: `L${id}`, parentId: null, position: 0, kind });
  const sources = {
    pages: [page("p1", null, "Diary"), page("p2", "p1", "Child"), page("p3", null, "")],
    lists: [list(1, "inbox", "list"), list(2, "g", "group"), list(3, "taxes", "list")],
    readingLists: [{ id: 1, uuid: "r1", name: "Later" }],
    calendars: [{ id: 1, uuid: "c1", name: "Work", color: null }],
    projects: [{ id: 1, uuid: "pr1", name: "House", description: "", status: "", position: 0 }],
  };

  it("takes top-level pages, lists but the first and no groups, then reading lists, calendars and projects", () => {
    expect(securableContainers(sources).map((c) => `${c.type}:${c.uuid}:${c.label}:${c.app}`)).toEqual([
      "note_page:p1:Diary:notes",
      "note_page:p3:Untitled:notes",
      "list:taxes:L3:todo",
      "reading_list:r1:Later:reading",
      "calendar:c1:Work:calendar",
      "project:pr1:House:projects",
    ]);
  });

  it("leaves out what any vault holds", () => {
    const vault = (uuid: string): VaultDto => ({ uuid, name: uuid, autoRelockSecs: 0, apps: [], position: 0, locked: false });
    const membership = buildMembership([vault("a"), vault("b")], [["p1"], ["taxes"]]);
    expect(unvaulted(securableContainers(sources), membership).map((c) => c.uuid)).toEqual(["p3", "r1", "c1", "pr1"]);
  });

  it("extends a vault's apps only when it lacks the app", () => {
    expect(appsWith(["notes"], "todo")).toEqual(["notes", "todo"]);
    expect(appsWith(["notes", "todo"], "todo")).toBeNull();
  });
});

describe("versionMark", () => {
  it.each([
    [{}, "v?", false],
    [{ client_version: null }, "v?", true],
    [{ client_version: "1.0.10" }, "v1.0.10", false],
    [{ client_version: "1.0.9" }, "v1.0.9", true],
  ])("%o → %s, differs %j", (device, text, differs) => {
    expect(versionMark(device)).toEqual({ text, differs });
  });
});
