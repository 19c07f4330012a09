import { describe, expect, it } from "vitest";
import type { HistoryEntryDto } from "../../client/types";
import { firstEntry, groupBursts } from "./bursts";
import { historyEntry } from "./testEntries";

const START = Date.parse("2026-03-04T12:00:00Z");
const stamp = (ms: number) => new Date(ms).toISOString().replace("T", " ").replace("Z", "");

/** A note edit of `page`, `minutesBefore` the start; ids fall with age. */
const edit = (id: number, minutesBefore: number, page: string | null = "p1", fields: Partial<HistoryEntryDto> = {}) =>
  historyEntry({
    id,
    entityType: "note_block",
    entityUuid: `b${id}`,
    field: "content",
    opTimestamp: stamp(START - minutesBefore * 60_000),
    scopeUuid: page,
    scopeLabel: page ? `Page ${page}` : null,
    entityLabel: page ? `Page ${page}` : null,
    ...fields,
  });

const shape = (entries: HistoryEntryDto[]) => groupBursts(entries).map((item) => (item.kind === "op" ? `op-${item.entry.id}` : `${item.key}×${item.entries.length}`));

describe("groupBursts", () => {
  it("groups twelve edits two minutes apart into one burst of 12", () => {
    const entries = Array.from({ length: 12 }, (_, i) => edit(100 - i, i * 2));
    const items = groupBursts(entries);
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ kind: "burst", key: "burst-100", pageUuid: "p1" });
    expect(items[0].rendering).toEqual({ text: "Edited “Page p1” (12 changes)", module: "notes", scope: null });
  });

  it("splits at a gap of six minutes", () => {
    const minutes = [0, 2, 4, 6, 12, 14];
    expect(shape(minutes.map((m, i) => edit(50 - i, m)))).toEqual(["burst-50×4", "burst-46×2"]);
  });

  it("measures from the burst's oldest entry, so a slow steady edit stays one burst", () => {
    // 30 minutes in all, but never more than five between two edits
    expect(shape([0, 5, 10, 15, 20, 25, 30].map((m, i) => edit(20 - i, m)))).toEqual(["burst-20×7"]);
  });

  it("never groups a note without a page", () => {
    expect(shape([edit(3, 0, null), edit(2, 1, null), edit(1, 2, null)])).toEqual(["op-3", "op-2", "op-1"]);
  });

  it("keeps one burst when another page's edit falls between two of one page's", () => {
    const entries = [edit(3, 0, "p1"), edit(2, 1, "p2"), edit(1, 2, "p1")];
    const items = groupBursts(entries);
    expect(shape(entries)).toEqual(["burst-3×2", "burst-2×1"]);
    expect(items[1].rendering.text).toBe("Edited “Page p2”");
  });

  it("keeps the burst at the place of its newest entry among other changes", () => {
    const task = historyEntry({ id: 5, opTimestamp: stamp(START - 60_000) });
    expect(shape([edit(6, 0), task, edit(4, 2)])).toEqual(["burst-6×2", "op-5"]);
  });

  it("renders a burst of one like its entry, and one of several without labels as “a page”", () => {
    const lone = groupBursts([edit(1, 0, "p1", { field: "content", entityLabel: "Plan" })]);
    expect(lone[0].rendering).toEqual({ text: "Edited “Plan”", module: "notes", scope: "Page p1" });
    const unnamed = groupBursts([edit(2, 0, "p1", { scopeLabel: null, entityLabel: null }), edit(1, 1, "p1", { scopeLabel: null, entityLabel: null })]);
    expect(unnamed[0].rendering.text).toBe("Edited a page (2 changes)");
    const byEntity = groupBursts([edit(2, 0, "p1", { scopeLabel: null, entityLabel: "E" }), edit(1, 1, "p1")]);
    expect(byEntity[0].rendering.text).toBe("Edited “E” (2 changes)");
  });

  it("lets the newest entry lead", () => {
    const items = groupBursts([edit(9, 0), edit(8, 1)]);
    expect(firstEntry(items[0]).id).toBe(9);
  });
});
