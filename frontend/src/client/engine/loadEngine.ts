/**
 * Loading the browser engine, once per page: its module fetched and
 * instantiated while it streams in (from the downloaded bytes, with a console
 * warning, when a server of the page's own origin sends it with another
 * content type), its start routine run, and its IndexedDB file system
 * installed before the first database opens (engineFiles.ts).
 *
 * The desktop window never calls it: there the native commands hold the data.
 */
import type { EngineFiles, EngineModule } from "./engineModule";
import { engineFiles, type EngineFileSystem } from "./engineFiles";

export const WASM_CONTENT_TYPE = "application/wasm";

/** What instantiation needs of the browser; tests pass fakes. */
export interface InstantiateDeps {
  fetch(url: string): Promise<Response>;
  instantiateStreaming(source: Response, imports: WebAssembly.Imports): Promise<WebAssembly.WebAssemblyInstantiatedSource>;
  instantiate(bytes: ArrayBuffer, imports: WebAssembly.Imports): Promise<WebAssembly.WebAssemblyInstantiatedSource>;
  /** The page's origin, such as "https://example.com". */
  pageOrigin: string;
  warn(message: string): void;
}

/** The browser's own fetch and WebAssembly, and the page's origin. */
export function browserDeps(): InstantiateDeps {
  return {
    fetch: (url) => fetch(url, { credentials: "same-origin" }),
    instantiateStreaming: (source, imports) => WebAssembly.instantiateStreaming(source, imports),
    instantiate: (bytes, imports) => WebAssembly.instantiate(bytes, imports),
    pageOrigin: location.origin,
    warn: (message) => console.warn(message),
  };
}

function mediaType(response: Response): string {
  return (response.headers.get("content-type") ?? "").split(";")[0].trim().toLowerCase();
}

function causeText(cause: unknown): string {
  return cause instanceof Error ? cause.message : String(cause);
}

/**
 * Fetches the module at `url` and instantiates it while it streams in. When
 * that fails for an answer of the page's own origin with a success status but
 * another content type, warns and instantiates from the bytes instead; any
 * other failure rejects.
 */
export async function instantiateEngine(
  url: string,
  imports: WebAssembly.Imports,
  deps: InstantiateDeps,
): Promise<WebAssembly.Instance> {
  const response = await deps.fetch(url);
  if (!response.ok) throw new Error(`the browser engine could not be fetched from ${url}: status ${response.status}`);
  // The bytes stay readable for the fallback only through a copy taken
  // before streaming reads the answer.
  const copy = response.clone();
  try {
    return (await deps.instantiateStreaming(response, imports)).instance;
  } catch (streamingFailure) {
    const type = mediaType(copy);
    const origin = new URL(copy.url || url, deps.pageOrigin).origin;
    if (type === WASM_CONTENT_TYPE || origin !== deps.pageOrigin) throw streamingFailure;
    deps.warn(
      `the browser engine ${url} came as "${type || "no content type"}" rather than "${WASM_CONTENT_TYPE}": ` +
        `instantiating it from its bytes (${causeText(streamingFailure)})`,
    );
    return (await deps.instantiate(await copy.arrayBuffer(), imports)).instance;
  }
}

/** The emscripten module object: the entry points and its file system. */
export type LoadedModule = EngineModule & EngineFileSystem;

/** What the engine's script exports: its factory. */
export interface EngineScript {
  default(settings: EngineSettings): Promise<LoadedModule>;
}

/** The settings the page gives the factory. */
export interface EngineSettings {
  instantiateWasm(
    imports: WebAssembly.Imports,
    done: (instance: WebAssembly.Instance) => void,
  ): Record<string, never>;
  onAbort(what: unknown): void;
  print(text: string): void;
  printErr(text: string): void;
}

/**
 * Runs the engine's script with the module at `wasmUrl`: a module whose
 * instantiation or start fails rejects, with the reason.
 */
export function startEngine(script: EngineScript, wasmUrl: string, deps: InstantiateDeps): Promise<LoadedModule> {
  return new Promise<LoadedModule>((resolve, reject) => {
    const settings: EngineSettings = {
      instantiateWasm(imports, done) {
        instantiateEngine(wasmUrl, imports, deps).then(done, reject);
        return {};
      },
      onAbort: (what) => reject(new Error(`the browser engine stopped: ${causeText(what)}`)),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    script.default(settings).then(resolve, reject);
  });
}

export interface LoadedEngine {
  module: EngineModule;
  files: EngineFiles;
}

/** Where the engine's two files are, beside this script once built. */
export function engineUrls(): { wasm: string; script: string } {
  return {
    wasm: new URL("./built/calyra_wasm_bg.wasm", import.meta.url).href,
    script: new URL("./built/calyra_wasm.mjs", import.meta.url).href,
  };
}

/** Loads the engine with the given steps; the page's loader (loadEngine) shares one such promise. */
export async function loadWith(
  importScript: (url: string) => Promise<EngineScript>,
  urls: { wasm: string; script: string },
  deps: InstantiateDeps,
): Promise<LoadedEngine> {
  const script = await importScript(urls.script);
  const module = await startEngine(script, urls.wasm, deps);
  return { module, files: engineFiles(module) };
}

/** A loader that runs `load` on its first call only; every later call gets that first promise, failed or not. */
export function once<T>(load: () => Promise<T>): () => Promise<T> {
  let shared: Promise<T> | null = null;
  return () => (shared ??= load());
}

/** The page's engine, loaded on first use. */
export const loadEngine: () => Promise<LoadedEngine> = once(() =>
  loadWith((url) => import(/* @vite-ignore */ url) as Promise<EngineScript>, engineUrls(), browserDeps()),
);
