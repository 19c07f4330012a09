import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteBlockDto } from "../../client/types";
import { NoteBlockRowsCache, REFRESH_DELAY_MS } from "./rowsCache";

const row = (content: string): NoteBlockDto => ({ uuid: "b", pageUuid: "p", blockType: "widget", content, plainText: "", position: 1, updatedAt: "" });

function fakeClient() {
  const changeListeners = new Set<() => void>();
  let answer: () => Promise<NoteBlockDto[]> = async () => [row("1")];
  const client = {
    fetches: 0,
    subscribe: (l: () => void) => {
      changeListeners.add(l);
      return () => changeListeners.delete(l);
    },
    listNoteBlocks: vi.fn(() => {
      client.fetches += 1;
      return answer();
    }),
    change: () => changeListeners.forEach((l) => l()),
    answer: (next: () => Promise<NoteBlockDto[]>) => (answer = next),
    listening: () => changeListeners.size,
  };
  return client;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("NoteBlockRowsCache", () => {
  it("fetches on first request, refetches once after changes settle, and bumps the version only for changed rows", async () => {
    const cache = new NoteBlockRowsCache();
    const client = fakeClient();
    const seen = vi.fn();
    cache.subscribe(client, seen);
    expect(cache.getRows("p")).toBeUndefined();
    await vi.runAllTimersAsync();
    expect(cache.getRows("p")).toEqual([row("1")]);
    expect(seen).toHaveBeenCalledTimes(1);

    client.change();
    await vi.advanceTimersByTimeAsync(REFRESH_DELAY_MS - 50);
    client.change();
    await vi.advanceTimersByTimeAsync(REFRESH_DELAY_MS - 50);
    expect(client.fetches).toBe(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(client.fetches).toBe(2);
    expect(seen).toHaveBeenCalledTimes(1);

    client.answer(async () => [row("2")]);
    client.change();
    await vi.runAllTimersAsync();
    expect(cache.getRows("p")).toEqual([row("2")]);
    expect(cache.version).toBe(2);
  });

  it("counts a failed fetch as no rows", async () => {
    const cache = new NoteBlockRowsCache();
    const client = fakeClient();
    client.answer(async () => Promise.reject(new Error("down")));
    cache.subscribe(client, () => {});
    cache.getRows("p");
    await vi.runAllTimersAsync();
    expect(cache.getRows("p")).toEqual([]);
  });

  it("stops listening and forgets its pages when the last subscriber leaves", async () => {
    const cache = new NoteBlockRowsCache();
    const client = fakeClient();
    const first = cache.subscribe(client, () => {});
    const second = cache.subscribe(client, () => {});
    expect(client.listening()).toBe(1);
    cache.getRows("p");
    await vi.runAllTimersAsync();
    first();
    expect(client.listening()).toBe(1);
    client.change();
    second();
    expect(client.listening()).toBe(0);
    await vi.runAllTimersAsync();
    expect(client.fetches).toBe(1);
    cache.subscribe(client, () => {});
    expect(cache.getRows("p")).toBeUndefined();
  });
});

describe("NoteBlockRowsCache before its first subscriber", () => {
  it("fetches the pages asked for once a subscriber brings a client", async () => {
    const cache = new NoteBlockRowsCache();
    const client = fakeClient();
    expect(cache.getRows("p")).toBeUndefined();
    const seen = vi.fn();
    cache.subscribe(client, seen);
    await vi.runAllTimersAsync();
    expect(seen).toHaveBeenCalledTimes(1);
    expect(cache.getRows("p")).toEqual([row("1")]);
  });
});
