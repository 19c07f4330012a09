import { describe, expect, it, vi } from "vitest";
import { RowWrites } from "./rowWrites";

/** A send whose answers the test gives one by one. */
function stagedSend() {
  const calls: { uuid: string; data: string; answer: (ok: boolean) => void }[] = [];
  const send = vi.fn(
    (uuid: string, data: string) =>
      new Promise<void>((resolve, reject) => calls.push({ uuid, data, answer: (ok) => (ok ? resolve() : reject(new Error("no"))) })),
  );
  return { send, calls };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

describe("RowWrites", () => {
  it("keeps two commits made before a refetch, sending them one after the other", async () => {
    const { send, calls } = stagedSend();
    const writes = new RowWrites(send, () => {});
    const loaded = { text: "old" };
    void writes.commit("r", loaded, "done", true);
    // the second commit comes while the first is in flight, from the same stale loaded data
    void writes.commit("r", loaded, "text", "new");
    expect(writes.dataOf("r", loaded)).toEqual({ text: "new", done: true });
    await settle();
    expect(calls.map((c) => c.data)).toEqual(['{"text":"old","done":true}']);
    calls[0].answer(true);
    await settle();
    expect(calls.map((c) => JSON.parse(c.data))).toEqual([
      { text: "old", done: true },
      { text: "new", done: true },
    ]);
  });

  it("keeps the local data until a fetch started after the last answer arrives", async () => {
    const { send, calls } = stagedSend();
    const refetch = vi.fn();
    const writes = new RowWrites(send, () => {}, refetch);
    void writes.commit("r", {}, "a", 1);
    void writes.commit("r", {}, "b", 2);
    await settle();
    // a fetch started during the writes does not hold them all
    const early = writes.fetchStarted();
    calls[0].answer(true);
    await settle();
    expect(refetch).not.toHaveBeenCalled();
    writes.fetched(early);
    expect(writes.dataOf("r", {})).toEqual({ a: 1, b: 2 });
    calls[1].answer(true);
    await settle();
    expect(refetch).toHaveBeenCalledTimes(1);
    const after = writes.fetchStarted();
    writes.fetched(after);
    expect(writes.dataOf("r", { from: "store" })).toEqual({ from: "store" });
  });

  it("lets an answer decide only when it is shown: not after a later-started one was", async () => {
    const { send, calls } = stagedSend();
    const writes = new RowWrites(send, () => {});
    void writes.commit("r", {}, "a", 1);
    await settle();
    calls[0].answer(true);
    await settle();
    const first = writes.fetchStarted();
    const second = writes.fetchStarted();
    // a newer commit, then the older fetch's answer arrives after the newer one's
    void writes.commit("r", {}, "b", 2);
    await settle();
    calls[1].answer(true);
    await settle();
    const third = writes.fetchStarted();
    writes.fetched(second);
    expect(writes.dataOf("r", {})).toEqual({ a: 1, b: 2 });
    writes.fetched(first);
    expect(writes.dataOf("r", {})).toEqual({ a: 1, b: 2 });
    writes.fetched(third);
    expect(writes.dataOf("r", {})).toEqual({});
  });

  it("shows the stored data again when the last write fails", async () => {
    const { send, calls } = stagedSend();
    const onChange = vi.fn();
    const writes = new RowWrites(send, onChange);
    void writes.commit("r", { a: 1 }, "a", 2);
    await settle();
    calls[0].answer(false);
    await settle();
    expect(writes.dataOf("r", { a: 1 })).toEqual({ a: 1 });
    expect(onChange).toHaveBeenCalledTimes(2);
  });

  it("keeps rows apart: another row's writes do not wait", async () => {
    const { send, calls } = stagedSend();
    const writes = new RowWrites(send, () => {});
    void writes.commit("r1", {}, "a", 1);
    void writes.commit("r2", {}, "a", 2);
    await settle();
    expect(calls.map((c) => c.uuid)).toEqual(["r1", "r2"]);
  });

  it("starts a commit after the local data went from the latest answer, not the screen's older row", async () => {
    const { send, calls } = stagedSend();
    const writes = new RowWrites(send, () => {});
    void writes.commit("r", {}, "due", "2026-12-24");
    await settle();
    calls[0].answer(true);
    await settle();
    // the answer that lets the local data go arrives before the screen draws it
    writes.fetched(writes.fetchStarted(), (uuid) => (uuid === "r" ? { due: "2026-12-24" } : undefined));
    void writes.commit("r", {}, "status", "done");
    await settle();
    expect(JSON.parse(calls[1].data)).toEqual({ due: "2026-12-24", status: "done" });
  });
});
