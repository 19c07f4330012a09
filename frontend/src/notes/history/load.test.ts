import { describe, expect, it, vi } from "vitest";
import type { HistoryEntryDto, NoteBlockDto } from "../../client/types";
import { historyEntry } from "../../services/history/testEntries";
import { HISTORY_PAGE, readPageHistory, restorePage } from "./load";
import { reconstructPageAt } from "./reconstruct";

describe("readPageHistory", () => {
  it.each<[string, number[], number]>([
    ["stops at a short page", [HISTORY_PAGE, HISTORY_PAGE, 3], 3],
    ["stops at an empty page", [HISTORY_PAGE, 0], 2],
    ["stops after forty full pages", Array(50).fill(HISTORY_PAGE), 40],
  ])("%s", async (_name, sizes, calls) => {
    let id = 1_000_000;
    const asked: (number | null | undefined)[] = [];
    const client = {
      getEntityHistory: vi.fn(async (_uuid: string, options?: { beforeId?: number | null; limit?: number }) => {
        expect(options?.limit).toBe(HISTORY_PAGE);
        asked.push(options?.beforeId);
        const size = sizes[asked.length - 1];
        return Array.from({ length: size }, () => historyEntry({ id: id-- }));
      }),
    };
    const entries = await readPageHistory(client, "p");
    expect(client.getEntityHistory).toHaveBeenCalledTimes(calls);
    expect(entries).toHaveLength(sizes.slice(0, calls).reduce((a, b) => a + b, 0));
    // each page asks below the last id received
    expect(asked[0]).toBeNull();
    if (calls > 1) expect(asked[1]).toBe(1_000_000 - HISTORY_PAGE + 1);
  });
});

describe("restorePage", () => {
  const block = (uuid: string, content: string): NoteBlockDto => ({ uuid, pageUuid: "p", blockType: "paragraph", content, plainText: content, position: 1000, updatedAt: "" });
  const entry = (uuid: string, minute: number, operation: HistoryEntryDto["operation"], value: unknown): HistoryEntryDto =>
    historyEntry({ id: minute, entityType: "note_block", entityUuid: uuid, operation, field: operation === "update" ? "content" : null, value: value === null ? null : JSON.stringify(value), opTimestamp: `2026-03-04 10:0${minute}:00.000` });
  const history = [
    entry("a", 1, "create", { content: "old", plain_text: "old", block_type: "paragraph", position: 1000 }),
    entry("b", 1, "create", { content: "b", plain_text: "b", block_type: "paragraph", position: 2000 }),
    entry("a", 3, "update", "new"),
    entry("b", 4, "delete", null),
    entry("c", 5, "create", { content: "c", plain_text: "c", block_type: "paragraph", position: 3000 }),
  ];
  const rec = reconstructPageAt(history, "2026-03-04 10:02:00.000");

  function fakeClient(failAt: number | null) {
    const calls: string[] = [];
    const step = async (name: string) => {
      calls.push(name);
      if (calls.length === failAt) throw new Error("refused");
    };
    return {
      calls,
      listNoteBlocks: vi.fn(async () => [block("a", "new"), block("c", "c")]),
      updateNoteBlock: vi.fn((uuid: string, content: string) => step(`update ${uuid} ${content}`)),
      addNoteBlock: vi.fn((_uuid: string, page: string, _type: string, content: string) => step(`add ${page} ${content}`)),
      deleteNoteBlock: vi.fn((uuid: string) => step(`delete ${uuid}`)),
    };
  }

  it("plans against the blocks stored now and writes updates, creates and deletes one after the other", async () => {
    const client = fakeClient(null);
    await restorePage(client, "p", rec);
    expect(client.listNoteBlocks).toHaveBeenCalledWith("p");
    expect(client.calls).toEqual(["update a old", "add p b", "delete c"]);
    expect(client.addNoteBlock.mock.calls[0][0]).not.toBe("b");
  });

  it("stops at the first failed call and says so", async () => {
    const client = fakeClient(2);
    await expect(restorePage(client, "p", rec)).rejects.toThrow("refused");
    expect(client.calls).toEqual(["update a old", "add p b"]);
  });
});
