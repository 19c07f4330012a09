import { describe, expect, it, vi } from "vitest";
import { engineFiles, type EngineFileSystem, type EngineFs } from "./engineFiles";

// An emscripten file system whose syncfs calls wait until the test settles them.
function fakeModule(options: { idbfs?: boolean; files?: string[] } = {}) {
  const pending: { populate: boolean; done: (error: unknown) => void }[] = [];
  const files = new Set(options.files ?? []);
  const fs: EngineFs = {
    mkdir: vi.fn(),
    mount: vi.fn(),
    syncfs: vi.fn((populate, done) => void pending.push({ populate, done })),
    unlink: vi.fn((path: string) => void files.delete(path)),
    analyzePath: (path: string) => ({ exists: files.has(path) }),
    filesystems: options.idbfs === false ? {} : { IDBFS: { name: "IDBFS" } },
  };
  const module: EngineFileSystem = { FS: fs };
  const settle = async (error: unknown = null) => {
    await vi.waitFor(() => expect(pending.length).toBeGreaterThan(0));
    pending.shift()!.done(error);
    await Promise.resolve();
  };
  return { module, fs, pending, files, settle };
}

describe("engineFiles", () => {
  it("installs the IndexedDB file system once, reading the stored copies, and names each user's file", async () => {
    const { module, fs, settle } = fakeModule();
    const files = engineFiles(module);
    const first = files.load("u1");
    await settle();
    expect(await first).toBe("/calyra/calyra_u1.db");
    expect(await files.load("u2")).toBe("/calyra/calyra_u2.db");
    expect(fs.mount).toHaveBeenCalledTimes(1);
    expect(fs.mount).toHaveBeenCalledWith({ name: "IDBFS" }, {}, "/calyra");
    expect(vi.mocked(fs.syncfs).mock.calls.map((c) => c[0])).toEqual([true]);
  });

  it.each([
    ["the stored copies cannot be read", { idbfs: true }, { errno: 44 }, /IndexedDB file system: file system error 44/],
    ["the engine has no IndexedDB file system", { idbfs: false }, null, /IndexedDB file system: the engine has no/],
  ])("fails every load naming the installation when %s", async (_name, options, error, message) => {
    const { module, fs, settle } = fakeModule(options);
    const files = engineFiles(module);
    const first = files.load("u1");
    if (options.idbfs) await settle(error);
    await expect(first).rejects.toThrow(message);
    await expect(files.load("u1")).rejects.toThrow(message);
    expect(vi.mocked(fs.syncfs).mock.calls.length).toBeLessThanOrEqual(1);
    expect(module.onFileWritten).toBeUndefined();
  });

  it("writes back after each reported write without waiting, coalescing reports while a copy runs", async () => {
    const { module, fs, pending, settle } = fakeModule();
    const warn = vi.fn();
    const files = engineFiles(module, warn);
    const loaded = files.load("u1");
    await settle();
    await loaded;
    module.onFileWritten!();
    module.onFileWritten!();
    await Promise.resolve();
    expect(pending.map((p) => p.populate)).toEqual([false]);
    // reports while that copy runs
    module.onFileWritten!();
    await Promise.resolve();
    module.onFileWritten!();
    await Promise.resolve();
    expect(pending.map((p) => p.populate)).toEqual([false]);
    await settle({ errno: 5 });
    // The failure is only warned about, and the reports made meanwhile get one more copy.
    await vi.waitFor(() => expect(pending.length).toBe(1));
    expect(warn).toHaveBeenCalledWith(expect.stringMatching(/could not be written to IndexedDB/));
    await settle();
    expect(pending.length).toBe(0);
    expect(vi.mocked(fs.syncfs).mock.calls.map((c) => c[0])).toEqual([true, false, false]);
  });

  it("settles written() once a copy that covers every write so far has finished, failed copies included", async () => {
    const { module, pending, settle } = fakeModule();
    const files = engineFiles(module, vi.fn());
    const loaded = files.load("u1");
    await settle();
    await loaded;
    const state = (promise: Promise<void>) => {
      const seen = { settled: false };
      void promise.then(() => (seen.settled = true));
      return seen;
    };
    module.onFileWritten!();
    const first = state(files.written());
    await Promise.resolve();
    expect(pending.length).toBe(1);
    // a write made while that copy runs is not covered by it
    module.onFileWritten!();
    const second = state(files.written());
    await settle({ errno: 5 });
    await Promise.resolve();
    expect([first.settled, second.settled]).toEqual([true, false]);
    await settle();
    await Promise.resolve();
    expect(second.settled).toBe(true);
    let idle = false;
    await files.written().then(() => (idle = true));
    expect(idle).toBe(true);
  });

  it("starts a copy only once the engine's call has returned, so it never lists the journal the call deletes", async () => {
    const { module, fs, files: stored } = fakeModule({ files: ["/calyra/calyra_u1.db"] });
    const listed: string[][] = [];
    // like the IndexedDB file system, the copy lists the folder the moment it is asked for
    vi.mocked(fs.syncfs).mockImplementation((populate, done) => {
      listed.push([...stored]);
      if (populate) done(null);
      else setTimeout(() => done(null), 0);
    });
    const files = engineFiles(module);
    await files.load("u1");
    // one write transaction inside one engine call: the journal is written,
    // closed (a write report), then deleted as the transaction commits
    const engineCall = () => {
      stored.add("/calyra/calyra_u1.db-journal");
      module.onFileWritten!();
      stored.delete("/calyra/calyra_u1.db-journal");
      module.onFileWritten!();
    };
    engineCall();
    engineCall();
    await vi.waitFor(() => expect(listed).toHaveLength(2));
    expect(listed[1]).toEqual(["/calyra/calyra_u1.db"]);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(listed).toHaveLength(2);
  });

  it("deletes a user's file and journal once queued copies finished, and writes the deletion back", async () => {
    const { module, fs, pending, files: stored, settle } = fakeModule({
      files: ["/calyra/calyra_u1.db", "/calyra/calyra_u1.db-journal", "/calyra/calyra_u2.db"],
    });
    const files = engineFiles(module);
    const loaded = files.load("u1");
    await settle();
    await loaded;
    module.onFileWritten!();
    let removed = false;
    const removing = files.remove("u1").then(() => (removed = true));
    await Promise.resolve();
    expect(fs.unlink).not.toHaveBeenCalled();
    await settle();
    await vi.waitFor(() => expect(pending.length).toBe(1));
    expect([...stored]).toEqual(["/calyra/calyra_u2.db"]);
    expect(removed).toBe(false);
    await settle();
    await removing;
    expect(removed).toBe(true);
  });
});
