// The built browser engine (make web-engine) for tests: its folder from
// QIRO_ENGINE_DIR, loaded under node through the page's own loading steps.
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { startEngine, type EngineScript, type LoadedModule } from "../../../src/client/engine/loadEngine";

export const engineDir = process.env.QIRO_ENGINE_DIR ?? "";
export const WASM_FILE = "calyra_wasm_bg.wasm";
export const SCRIPT_FILE = "calyra_wasm.mjs";

export async function loadNodeEngine(): Promise<LoadedModule> {
  const script = (await import(pathToFileURL(join(engineDir, SCRIPT_FILE)).href)) as EngineScript;
  const bytes = await readFile(join(engineDir, WASM_FILE));
  return startEngine(script, "http://engine.test/assets/calyra_wasm_bg.wasm", {
    fetch: async () => new Response(bytes, { headers: { "content-type": "application/wasm" } }),
    instantiateStreaming: (source, imports) => WebAssembly.instantiateStreaming(source, imports),
    instantiate: (source, imports) => WebAssembly.instantiate(source, imports),
    pageOrigin: "http://engine.test",
    warn: (message) => console.warn(message),
  });
}

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { fatal: true });

function withBytes<T>(module: LoadedModule, bytes: Uint8Array, use: (pointer: number) => T): T {
  const pointer = module._cw_alloc(bytes.length);
  module.HEAPU8.set(bytes, pointer);
  try {
    return use(pointer);
  } finally {
    module._cw_dealloc(pointer, bytes.length);
  }
}

function slotText(module: LoadedModule): string {
  const data = module._cw_result_data();
  return decoder.decode(module.HEAPU8.slice(data, data + module._cw_result_size()));
}

/** Opens the database at `path` through the entry points: its handle, or throws the engine's text. */
export function openAt(module: LoadedModule, path: string): number {
  const handle = withBytes(module, encoder.encode(path), (pointer) => module._cw_open(pointer, encoder.encode(path).length));
  if (handle === 0) throw new Error(slotText(module));
  return handle;
}

/** Calls operation `op` with raw argument bytes: the number result, or throws the engine's text. */
export function callNumber(module: LoadedModule, handle: number, op: number, args: string): number {
  const bytes = encoder.encode(args);
  const failed = withBytes(module, bytes, (pointer) => module._cw_call(handle, op, pointer, bytes.length));
  if (failed) throw new Error(slotText(module));
  return module._cw_result_number();
}
