// The test page of the engine's browser tests: CalyraDb, the page's loading
// steps and file system on the built engine served under /engine/ (or, with ?plain,
// under /engine-plain/, where the module comes as text/plain).
import { CalyraDb } from "../../../src/client/engine/CalyraDb";
import { browserDeps, loadWith } from "../../../src/client/engine/loadEngine";

const folder = new URLSearchParams(location.search).has("plain") ? "/engine-plain/" : "/engine/";
const loading = loadWith(
  (url) => import(/* @vite-ignore */ url),
  { wasm: new URL(`${folder}calyra_wasm_bg.wasm`, location.href).href, script: new URL(`${folder}calyra_wasm.mjs`, location.href).href },
  browserDeps(),
);

const loader = async () => {
  const { module, files } = await loading;
  return { module, files };
};

const page = {
  /** The names of the user's lists. */
  async listNames(userId: string): Promise<string[]> {
    const db = await CalyraDb.open(userId, loader);
    try {
      return (JSON.parse(db.listLists()) as { name: string }[]).map((l) => l.name);
    } finally {
      db.free();
    }
  },
  async addList(userId: string, name: string): Promise<void> {
    const db = await CalyraDb.open(userId, loader);
    try {
      db.addTaskList(name, "list");
    } finally {
      db.free();
    }
  },
  async destroy(userId: string): Promise<void> {
    await CalyraDb.destroyDb(userId, loader);
  },
  /** Ends once the queued copies to IndexedDB have finished. */
  async written(userId: string): Promise<void> {
    await (await loading).files.load(userId);
  },
};

(window as unknown as { enginePage: typeof page }).enginePage = page;
document.title = "engine ready";
