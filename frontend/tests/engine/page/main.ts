// The test page of the engine's browser tests: the page's loading steps and
// file system on the built engine served under /engine/ (or, with ?plain,
// under /engine-plain/, where the module comes as text/plain).
import { browserDeps, loadWith } from "../../../src/client/engine/loadEngine";

const folder = new URLSearchParams(location.search).has("plain") ? "/engine-plain/" : "/engine/";
const loading = loadWith(
  (url) => import(/* @vite-ignore */ url),
  { wasm: new URL(`${folder}calyra_wasm_bg.wasm`, location.href).href, script: new URL(`${folder}calyra_wasm.mjs`, location.href).href },
  browserDeps(),
);

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { fatal: true });

async function call(handle: number, op: number, args: string): Promise<number> {
  const { module } = await loading;
  const bytes = encoder.encode(args);
  const pointer = module._cw_alloc(bytes.length);
  module.HEAPU8.set(bytes, pointer);
  const failed = module._cw_call(handle, op, pointer, bytes.length);
  module._cw_dealloc(pointer, bytes.length);
  if (failed) {
    const data = module._cw_result_data();
    throw new Error(decoder.decode(module.HEAPU8.slice(data, data + module._cw_result_size())));
  }
  return module._cw_result_number();
}

const page = {
  async open(userId: string): Promise<number> {
    const { module, files } = await loading;
    const path = encoder.encode(await files.load(userId));
    const pointer = module._cw_alloc(path.length);
    module.HEAPU8.set(path, pointer);
    const handle = module._cw_open(pointer, path.length);
    module._cw_dealloc(pointer, path.length);
    if (handle === 0) throw new Error("open failed");
    return handle;
  },
  call,
  async free(handle: number): Promise<void> {
    (await loading).module._cw_free(handle);
  },
  async destroy(userId: string): Promise<void> {
    await (await loading).files.remove(userId);
  },
  /** Ends once the queued copies to IndexedDB have finished. */
  async written(userId: string): Promise<void> {
    await (await loading).files.load(userId);
  },
};

(window as unknown as { enginePage: typeof page }).enginePage = page;
document.title = "engine ready";
