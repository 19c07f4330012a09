/**
 * The loaded browser engine as the page sees it: the compiled module's
 * memory, its C entry points (see calyra-wasm's ffi.h) and its file system.
 */
export interface EngineModule {
  /** The engine's memory; re-read after every call, since it may grow. */
  HEAPU8: Uint8Array;
  _cw_alloc(size: number): number;
  _cw_dealloc(pointer: number, size: number): void;
  _cw_open(path: number, pathSize: number): number;
  _cw_free(handle: number): void;
  _cw_call(handle: number, op: number, args: number, argsSize: number): number;
  _cw_result_kind(): number;
  _cw_result_data(): number;
  _cw_result_size(): number;
  _cw_result_number(): number;
}

/** Where a user's database file lives in the engine's file system. */
export interface EngineFiles {
  /** Reads the user's stored database into the engine's file system (a new file when none); its path. */
  load(userId: string): Promise<string>;
  /** Deletes the user's stored database. */
  remove(userId: string): Promise<void>;
  /** Settles once every write reported so far has been copied to storage (or its copy failed with a warning). */
  written(): Promise<void>;
}
