import { describe, expect, it } from "vitest";
import type { HistoryEntryDto, NoteBlockDto } from "../../client/types";
import { historyEntry } from "../../services/history/testEntries";
import { changesNothing, diffForRestore, reconstructPageAt, resolvePage, restoreSummary, type BlockState, type RestorePlan } from "./reconstruct";

let nextId = 1;
const at = (minute: number) => `2026-03-04 10:${String(minute).padStart(2, "0")}:00.000`;
function op(uuid: string, minute: number, operation: HistoryEntryDto["operation"], field: string | null, value: unknown, id = nextId++): HistoryEntryDto {
  return historyEntry({
    id,
    entityType: "note_block",
    entityUuid: uuid,
    operation,
    field,
    value: value === undefined ? null : typeof value === "string" && value.startsWith("RAW:") ? value.slice(4) : JSON.stringify(value),
    opTimestamp: at(minute),
  });
}
const created = (uuid: string, minute: number, content: string, position = 1000, blockType = "paragraph") =>
  op(uuid, minute, "create", null, { content, plain_text: content.toUpperCase(), block_type: blockType, position });
const row = (uuid: string, content: string, position = 1000, blockType = "paragraph"): NoteBlockDto => ({
  uuid,
  pageUuid: "p",
  blockType,
  content,
  plainText: content.toUpperCase(),
  position,
  updatedAt: at(59),
});
const state = (content: string, position = 1000, blockType = "paragraph"): BlockState => ({ content, plainText: content.toUpperCase(), blockType, position });
const stateOf = (entries: HistoryEntryDto[], t: string, uuid = "a") => reconstructPageAt(entries, t).blocks.get(uuid)?.state;

describe("reconstructPageAt", () => {
  it.each<[string, HistoryEntryDto[], string, BlockState | undefined]>([
    ["a create with an object value", [created("a", 1, "c1", 2000, "heading")], at(5), state("c1", 2000, "heading")],
    ["a content update as text", [created("a", 1, "c1"), op("a", 2, "update", "content", "c2")], at(5), { ...state("c1"), content: "c2" }],
    ["an update without field as an object", [created("a", 1, "c1"), op("a", 2, "update", null, { content: "c2", position: 7 })], at(5), { ...state("c1"), content: "c2", position: 7 }],
    [
      "field updates",
      [created("a", 1, "c1"), op("a", 2, "update", "plain_text", "P"), op("a", 3, "update", "block_type", "quote"), op("a", 4, "update", "position", 3)],
      at(5),
      { content: "c1", plainText: "P", blockType: "quote", position: 3 },
    ],
    ["a field update of the wrong kind changes nothing", [created("a", 1, "c1"), op("a", 2, "update", "position", "3"), op("a", 3, "update", "title", "x")], at(5), state("c1")],
    ["a delete clears", [created("a", 1, "c1"), op("a", 2, "delete", null, undefined)], at(5), undefined],
    ["a create after a delete starts afresh", [created("a", 1, "c1", 5), op("a", 2, "delete", null, undefined), op("a", 3, "create", null, { content: "c3" })], at(5), { content: "c3", plainText: "", blockType: "paragraph", position: 0 }],
    ["an entry exactly at the time counts", [created("a", 1, "c1"), op("a", 5, "update", "content", "c5")], at(5), { ...state("c1"), content: "c5" }],
    ["an entry after the time does not", [created("a", 1, "c1"), op("a", 6, "update", "content", "c6")], at(5), state("c1")],
    ["a block created after the time has no state", [created("a", 6, "c1")], at(5), undefined],
    ["an unreadable value changes nothing", [created("a", 1, "c1"), op("a", 2, "update", "content", "RAW:{not json"), op("a", 3, "update", null, "RAW:[1]")], at(5), state("c1")],
    // entries arrive newest first; equal times are ordered by id
    ["timestamp ties by id", [op("a", 2, "update", "content", "second", 11), op("a", 2, "update", "content", "first", 10), created("a", 1, "c1", 1000)], at(5), { ...state("c1"), content: "second" }],
  ])("%s", (_name, entries, t, expected) => {
    expect(stateOf(entries, t)).toEqual(expected);
  });

  it("knows every block of the history, also those created after the time, and ignores other entities", () => {
    const rec = reconstructPageAt([created("a", 1, "c1"), created("b", 9, "c2"), historyEntry({ entityType: "note_page", entityUuid: "p", opTimestamp: at(1) })], at(5));
    expect([...rec.known].sort()).toEqual(["a", "b"]);
    expect([...rec.blocks.keys()]).toEqual(["a"]);
  });
});

const plan = (p: Partial<RestorePlan>): RestorePlan => ({ updates: [], creates: [], deletes: [], unknown: [], ...p });

describe("diffForRestore", () => {
  const history = [
    created("same", 1, "s"),
    created("edited", 1, "old"),
    op("edited", 7, "update", "content", "new"),
    created("gone", 1, "g", 3000),
    op("gone", 8, "delete", null, undefined),
    created("later", 9, "l"),
    created("typed", 1, "t"),
    op("typed", 8, "update", "plain_text", "other words"),
  ];
  const current = [row("same", "s"), row("edited", "new"), row("later", "l"), row("typed", "t"), row("ancient", "a")];
  const result = diffForRestore(current, reconstructPageAt(history, at(5)));

  it("updates an edited block, brings back a deleted one, removes a later one and leaves an unknown one", () => {
    expect(result).toEqual(plan({ updates: [{ uuid: "edited", state: state("old") }], creates: [state("g", 3000)], deletes: ["later"], unknown: ["ancient"] }));
  });

  it("plans nothing for a plain-text-only change, nor for the present", () => {
    expect(result.updates.map((u) => u.uuid)).not.toContain("typed");
    const present = diffForRestore(current, reconstructPageAt(history, at(59)));
    expect(changesNothing(present)).toBe(true);
    expect(changesNothing(result)).toBe(false);
  });

  it("updates on a type or position change", () => {
    const rec = reconstructPageAt([created("a", 1, "c", 1000, "heading")], at(5));
    expect(diffForRestore([row("a", "c", 1000, "paragraph")], rec).updates).toHaveLength(1);
    expect(diffForRestore([row("a", "c", 2000, "heading")], rec).updates).toHaveLength(1);
  });
});

describe("blocks whose content the history read never recorded", () => {
  // the create is older than what was read: only a renumbering is in the window
  const renumbered = [op("a", 3, "update", "position", 1500), op("a", 7, "update", "position", 2500)];

  it("keeps the current content of a block with only a position update", () => {
    const result = diffForRestore([row("a", "real", 2500)], reconstructPageAt(renumbered, at(5)));
    expect(result.updates).toEqual([{ uuid: "a", state: { ...state("real"), position: 1500 } }]);
    expect(resolvePage([row("a", "real", 2500)], reconstructPageAt(renumbered, at(5))).blocks[0].state.content).toBe("real");
  });

  it("does not re-create a deleted block with no content entry, and counts it as unknown", () => {
    const deleted = [...renumbered, op("a", 8, "delete", null, undefined)];
    const result = diffForRestore([], reconstructPageAt(deleted, at(5)));
    expect(result).toEqual(plan({ unknown: ["a"] }));
  });

  it("never writes the empty content over a block's content", () => {
    const rec = reconstructPageAt([op("a", 1, "create", null, { content: "{}", position: 1000 })], at(5));
    expect(diffForRestore([row("a", "real")], rec).updates).toEqual([]);
  });
});

describe("restoreSummary", () => {
  const n = (count: number) => Array.from({ length: count }, (_, i) => `u${i}`);
  it.each<[RestorePlan, string]>([
    [plan({ updates: n(2).map((uuid) => ({ uuid, state: state("x") })), creates: [state("x")], deletes: n(3) }), "Restore will change 2, bring back 1, remove 3 block(s)."],
    [plan({ creates: [state("x")] }), "Restore will bring back 1 block(s)."],
    [plan({ deletes: n(1), unknown: n(4) }), "Restore will remove 1 block(s)."],
    [plan({ unknown: n(2) }), "Nothing would change."],
  ])("%#: %s", (p, text) => {
    expect(restoreSummary(p)).toBe(text);
  });
});
