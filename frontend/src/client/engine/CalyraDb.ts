/**
 * CalyraDb: one user's open database in the browser engine. Its instance
 * operations are the engine's operation table (operations.generated.ts),
 * each named as the native command in lower camel case, taking the
 * command's arguments in order and answering synchronously: records as
 * JSON text, which the caller parses; failures thrown as an Error whose
 * message is the engine's text, the native command's wording.
 */
import type { EngineFiles, EngineModule } from "./engineModule";
import { copyIn, encodeArgs, readResult, slotText } from "./marshal";
import { operations, type CalyraDbOperations, type OperationSpec } from "./operations.generated";

/** Loads the engine once per page; every call shares the first one's promise. */
export type EngineLoader = () => Promise<{ module: EngineModule; files: EngineFiles }>;

interface Held {
  module: EngineModule;
  handle: number;
}

// An instance the page drops without free() is released when collected.
const release = new FinalizationRegistry<Held>((held) => held.module._cw_free(held.handle));

const encoder = new TextEncoder();

// The operations' types; their bodies are installed from the table below.
export interface CalyraDb extends CalyraDbOperations {}

export class CalyraDb {
  private held: Held | null;
  private readonly files: EngineFiles;

  private constructor(module: EngineModule, handle: number, files: EngineFiles) {
    this.files = files;
    this.held = { module, handle };
    release.register(this, this.held, this);
  }

  /** Opens the user's database, creating it and bringing its schema up to date when needed. */
  static async open(userId: string, loader: EngineLoader): Promise<CalyraDb> {
    const { module, files } = await loader();
    const path = encoder.encode(await files.load(userId));
    const pointer = copyIn(module, path);
    let handle: number;
    try {
      handle = module._cw_open(pointer, path.length);
    } finally {
      module._cw_dealloc(pointer, path.length);
    }
    if (handle === 0) throw new Error(slotText(module));
    return new CalyraDb(module, handle, files);
  }

  /** Settles once every write so far is in the browser's storage (see `EngineFiles.written`). */
  persisted(): Promise<void> {
    return this.files.written();
  }

  /** Deletes the user's stored database (free its instance first). */
  static async destroyDb(userId: string, loader: EngineLoader): Promise<void> {
    const { files } = await loader();
    await files.remove(userId);
  }

  /** Releases the instance at once; later operations throw. */
  free(): void {
    if (!this.held) return;
    release.unregister(this);
    this.held.module._cw_free(this.held.handle);
    this.held = null;
  }

  // One method per operation of the table, each running its row.
  static {
    operations.forEach((spec, index) => {
      Object.defineProperty(CalyraDb.prototype, spec.name, {
        value(this: CalyraDb, ...values: unknown[]) {
          return this.run(index, spec, values);
        },
        writable: true,
        configurable: true,
      });
    });
  }

  /** Runs the operation of the table at `index`. */
  private run(index: number, spec: OperationSpec, values: readonly unknown[]): unknown {
    if (!this.held) throw new Error(`${spec.name}: the database was freed`);
    const { module, handle } = this.held;
    const args = encodeArgs(spec, values);
    const pointer = args.length > 0 ? copyIn(module, args) : 0;
    let failed: number;
    try {
      failed = module._cw_call(handle, index, pointer, args.length);
    } finally {
      if (pointer !== 0) module._cw_dealloc(pointer, args.length);
    }
    if (failed !== 0) throw new Error(slotText(module));
    return readResult(module, spec.result);
  }
}
