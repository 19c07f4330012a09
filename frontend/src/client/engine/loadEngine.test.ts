import { describe, expect, it, vi } from "vitest";
import { instantiateEngine, loadWith, once, type EngineScript, type InstantiateDeps, type LoadedModule } from "./loadEngine";

const PAGE = "https://app.example";
const instance = { exports: {} } as WebAssembly.Instance;
const fromBytes = { exports: { fromBytes: true } } as unknown as WebAssembly.Instance;

interface Case {
  name: string;
  url?: string;
  status?: number;
  type?: string | null;
  streaming: "ok" | "fails";
  expect: "streamed" | "bytes" | RegExp;
  warned?: RegExp;
}

function fakeDeps(c: Case) {
  const headers: Record<string, string> = {};
  if (c.type !== null) headers["content-type"] = c.type ?? "application/wasm";
  const response = new Response(new Uint8Array([0, 97, 115, 109]), { status: c.status ?? 200, headers });
  const deps: InstantiateDeps = {
    fetch: vi.fn(async () => response),
    instantiateStreaming: vi.fn(async (source: Response) => {
      await source.arrayBuffer();
      if (c.streaming === "fails") throw new TypeError("WebAssembly: Incorrect response MIME type");
      return { instance, module: {} as WebAssembly.Module };
    }),
    instantiate: vi.fn(async (bytes: ArrayBuffer) => {
      expect(new Uint8Array(bytes)).toEqual(new Uint8Array([0, 97, 115, 109]));
      return { instance: fromBytes, module: {} as WebAssembly.Module };
    }),
    pageOrigin: PAGE,
    warn: vi.fn(),
  };
  return deps;
}

describe("instantiateEngine", () => {
  const cases: Case[] = [
    { name: "streams a module served as application/wasm", streaming: "ok", expect: "streamed" },
    {
      name: "falls back to the bytes of a same-origin text/plain answer, with a warning",
      type: "text/plain",
      streaming: "fails",
      expect: "bytes",
      warned: /"text\/plain" rather than "application\/wasm"/,
    },
    {
      name: "reads the media type without its parameters",
      type: "text/plain; charset=utf-8",
      streaming: "fails",
      expect: "bytes",
      warned: /"text\/plain"/,
    },
    { name: "falls back when no content type came", type: null, streaming: "fails", expect: "bytes", warned: /no content type/ },
    {
      name: "fails when a real wasm answer fails to stream",
      type: "application/wasm",
      streaming: "fails",
      expect: /Incorrect response MIME type/,
    },
    {
      name: "fails for another origin's answer",
      url: "https://cdn.example/calyra_wasm_bg.wasm",
      type: "text/plain",
      streaming: "fails",
      expect: /Incorrect response MIME type/,
    },
    { name: "fails on an error status", status: 404, type: "text/html", streaming: "ok", expect: /status 404/ },
  ];

  it.each(cases)("$name", async (c) => {
    const deps = fakeDeps(c);
    const url = c.url ?? `${PAGE}/assets/calyra_wasm_bg-abc.wasm`;
    const run = instantiateEngine(url, {}, deps);
    if (c.expect instanceof RegExp) {
      await expect(run).rejects.toThrow(c.expect);
      expect(deps.instantiate).not.toHaveBeenCalled();
    } else {
      expect(await run).toBe(c.expect === "streamed" ? instance : fromBytes);
    }
    if (c.warned) expect(vi.mocked(deps.warn).mock.calls[0][0]).toMatch(c.warned);
    else expect(deps.warn).not.toHaveBeenCalled();
  });
});

describe("loadWith", () => {
  const urls = { wasm: `${PAGE}/assets/calyra_wasm_bg-abc.wasm`, script: `${PAGE}/assets/calyra_wasm-abc.mjs` };
  const module = { FS: {} } as unknown as LoadedModule;

  function script(start: (settings: Parameters<EngineScript["default"]>[0]) => Promise<LoadedModule>): EngineScript {
    return { default: start };
  }

  it("instantiates through the page's steps and hands back the started module with its files", async () => {
    const deps = fakeDeps({ name: "", streaming: "ok", expect: "streamed" });
    const started = script(
      (settings) =>
        new Promise((resolve) => {
          settings.instantiateWasm({}, (got) => {
            expect(got).toBe(instance);
            resolve(module);
          });
        }),
    );
    const loaded = await loadWith(async () => started, urls, deps);
    expect(loaded.module).toBe(module);
    expect(typeof loaded.files.load).toBe("function");
    expect(deps.fetch).toHaveBeenCalledWith(urls.wasm);
  });

  it.each([
    ["a failed instantiation", (s: Parameters<EngineScript["default"]>[0]) => void s.instantiateWasm({}, () => {}), /status 500/],
    ["an abort of the start routine", (s: Parameters<EngineScript["default"]>[0]) => s.onAbort("out of memory"), /stopped: out of memory/],
  ])("rejects on %s", async (_name, act, message) => {
    const deps = fakeDeps({ name: "", status: 500, streaming: "ok", expect: "streamed" });
    const never = script((settings) => {
      act(settings);
      return new Promise(() => {});
    });
    await expect(loadWith(async () => never, urls, deps)).rejects.toThrow(message);
  });

  it("rejects when the script cannot be imported", async () => {
    const deps = fakeDeps({ name: "", streaming: "ok", expect: "streamed" });
    await expect(loadWith(() => Promise.reject(new Error("404 script")), urls, deps)).rejects.toThrow("404 script");
  });
});

describe("once", () => {
  it("shares the first promise, a failed one too", async () => {
    const load = vi.fn(() => Promise.reject(new Error("no engine")));
    const shared = once(load);
    const first = shared();
    const second = shared();
    expect(second).toBe(first);
    await expect(first).rejects.toThrow("no engine");
    await expect(shared()).rejects.toThrow("no engine");
    expect(load).toHaveBeenCalledTimes(1);
  });
});
