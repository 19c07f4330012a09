import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { HistoryEntryDto } from "../client/types";
import { groupBursts } from "../services/history/bursts";
import { historyEntry } from "../services/history/testEntries";
import { dayHeading, daySections, destinationOf, filterBySource, type Source } from "./feed";

describe("filterBySource", () => {
  const entries = [historyEntry({ id: 3, origin: "remote" }), historyEntry({ id: 2, origin: "local" }), historyEntry({ id: 1, origin: "local" })];
  it.each<[Source, number[]]>([
    ["all", [3, 2, 1]],
    ["local", [2, 1]],
    ["remote", [3]],
  ])("%s keeps %j", (source, ids) => {
    expect(filterBySource(entries, source).map((e) => e.id)).toEqual(ids);
  });
});

describe("day sections east of UTC", () => {
  let tz: string | undefined;
  beforeAll(() => {
    tz = process.env.TZ;
    process.env.TZ = "Asia/Tokyo";
  });
  afterAll(() => {
    if (tz === undefined) delete process.env.TZ;
    else process.env.TZ = tz;
  });

  it("puts a change at 23:30 UTC on the next local day", () => {
    const items = groupBursts([
      historyEntry({ id: 3, opTimestamp: "2026-03-04 23:30:00.000" }),
      historyEntry({ id: 2, opTimestamp: "2026-03-04 14:59:00.000" }),
      historyEntry({ id: 1, opTimestamp: "2026-03-04 01:00:00.000" }),
    ]);
    expect(daySections(items).map((s) => [s.day, s.items.map((i) => i.key)])).toEqual([
      ["2026-03-05", ["op-3"]],
      ["2026-03-04", ["op-2", "op-1"]],
    ]);
  });

  it.each<[string, string]>([
    ["2026-03-05", "Today"],
    ["2026-03-04", "Yesterday"],
  ])("heads %s as %s on the local 5 March", (day, heading) => {
    // 20:00 UTC on the 4th is already the 5th in Tokyo
    expect(dayHeading(day, new Date(Date.parse("2026-03-04T20:00:00Z")))).toBe(heading);
  });

  it("heads older days with the long weekday, month and day", () => {
    const expected = new Date(2026, 2, 1).toLocaleDateString(undefined, { weekday: "long", month: "long", day: "numeric" });
    expect(dayHeading("2026-03-01", new Date(Date.parse("2026-03-04T20:00:00Z")))).toBe(expected);
    expect(expected).toMatch(/Sunday/);
  });
});

describe("destinationOf", () => {
  const item = (fields: Partial<HistoryEntryDto>) => groupBursts([historyEntry(fields)])[0];
  it.each<[string, Partial<HistoryEntryDto>, unknown]>([
    ["a page opens itself", { entityType: "note_page", entityUuid: "p1", scopeUuid: "f1" }, { path: "/notes", intent: { kind: "notes:open-page", uuid: "p1" } }],
    ["a note opens its page", { entityType: "note_block", scopeUuid: "p1" }, { path: "/notes", intent: { kind: "notes:open-page", uuid: "p1" } }],
    ["a note tag without a page opens only notes", { entityType: "note_tag" }, { path: "/notes", intent: null }],
    ["a list opens itself", { entityType: "list", entityUuid: "l1", scopeUuid: "g1" }, { path: "/todo", intent: { kind: "todo:open-list", uuid: "l1" } }],
    ["a task opens its list", { entityType: "task", scopeUuid: "l1" }, { path: "/todo", intent: { kind: "todo:open-list", uuid: "l1" } }],
    ["a task without a list opens only todo", { entityType: "task" }, { path: "/todo", intent: null }],
    ["an event", { entityType: "event", scopeUuid: "c1" }, { path: "/calendar", intent: null }],
    ["a saved page", { entityType: "saved_page" }, { path: "/reading", intent: null }],
    ["a project item", { entityType: "project_item" }, { path: "/projects", intent: null }],
    ["a message", { entityType: "email_message" }, { path: "/email", intent: null }],
    ["a tag leads nowhere", { entityType: "entity_tag" }, null],
    ["an unknown type leads nowhere", { entityType: "foo_bar" }, null],
  ])("%s", (_case, fields, destination) => {
    expect(destinationOf(item(fields))).toEqual(destination);
  });

  it("follows a burst's newest entry", () => {
    const burst = groupBursts([
      historyEntry({ id: 2, entityType: "note_block", scopeUuid: "p2" }),
      historyEntry({ id: 1, entityType: "note_block", scopeUuid: "p2" }),
    ])[0];
    expect(destinationOf(burst)).toEqual({ path: "/notes", intent: { kind: "notes:open-page", uuid: "p2" } });
  });
});
