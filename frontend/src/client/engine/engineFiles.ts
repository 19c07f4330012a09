/**
 * The users' database files in the engine's IndexedDB file system: each file
 * is held in memory while the page runs and copied to IndexedDB after every
 * write transaction. `written()` settles once the writes reported so far are
 * copied, so a caller that waits for it before showing a change shows only
 * what a page closed at once keeps.
 *
 * The engine reports a write from inside its call, while SQLite is still
 * closing the transaction: the rollback journal is closed (a write report)
 * and only then deleted. A copy started there would list the journal and
 * fail reading it a moment later ("FS error"), so the copy starts once the
 * engine's call has returned, when no transaction is open and the folder
 * holds only what stays.
 */
import type { EngineFiles } from "./engineModule";

/** The folder the IndexedDB file system is mounted on. */
export const ENGINE_FOLDER = "/calyra";

export function databaseFileName(userId: string): string {
  return `calyra_${userId}.db`;
}

/** What of emscripten's file system this uses. */
export interface EngineFs {
  mkdir(path: string): void;
  mount(type: unknown, options: object, mountpoint: string): void;
  syncfs(populate: boolean, done: (error: unknown) => void): void;
  unlink(path: string): void;
  analyzePath(path: string): { exists: boolean };
  filesystems: Record<string, unknown>;
}

/** The module's side: its file system, and the hook its file layer calls after a write. */
export interface EngineFileSystem {
  FS: EngineFs;
  onFileWritten?: () => void;
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && "errno" in error) return `file system error ${String(error.errno)}`;
  return String(error);
}

function sync(fs: EngineFs, populate: boolean): Promise<void> {
  return new Promise((resolve, reject) => fs.syncfs(populate, (error) => (error ? reject(error) : resolve())));
}

/**
 * The engine's files on `module`: installs the IndexedDB file system on the
 * first load (once; a failed installation fails every load with its cause),
 * and from then on queues a copy to IndexedDB whenever the engine reports a
 * write, one copy at a time, the next one coalescing all reports meanwhile.
 */
export function engineFiles(module: EngineFileSystem, warn: (text: string) => void = console.warn): EngineFiles {
  const fs = module.FS;
  let installed: Promise<void> | null = null;
  let copying: Promise<void> | null = null;
  let again = false;
  let reported = false;
  // writes reported, and how many of them the last finished copy covered
  let wanted = 0;
  let covered = 0;
  let waiting: { upTo: number; settle: () => void }[] = [];

  const copyOut = (): void => {
    if (copying) {
      again = true;
      return;
    }
    const upTo = wanted;
    copying = sync(fs, false)
      // A failed copy is not the write's: the warning says so and the next write tries again.
      .catch((error: unknown) => warn(`the database could not be written to IndexedDB: ${errorText(error)}`))
      .finally(() => {
        copying = null;
        covered = upTo;
        const done = waiting.filter((w) => w.upTo <= covered);
        waiting = waiting.filter((w) => w.upTo > covered);
        done.forEach((w) => w.settle());
        if (again) {
          again = false;
          copyOut();
        }
      });
  };

  // Every engine call runs to its end before the page's next task or
  // microtask: one queued microtask starts the copy after it, however many
  // writes the call reported.
  const afterCall = (): void => {
    wanted += 1;
    if (reported) return;
    reported = true;
    queueMicrotask(() => {
      reported = false;
      copyOut();
    });
  };

  const install = (): Promise<void> => {
    installed ??= (async () => {
      try {
        const idbfs = fs.filesystems.IDBFS;
        if (!idbfs) throw new Error("the engine has no IndexedDB file system");
        if (!fs.analyzePath(ENGINE_FOLDER).exists) fs.mkdir(ENGINE_FOLDER);
        fs.mount(idbfs, {}, ENGINE_FOLDER);
        await sync(fs, true);
      } catch (error) {
        throw new Error(`could not install the IndexedDB file system: ${errorText(error)}`);
      }
      module.onFileWritten = afterCall;
    })();
    return installed;
  };

  // Copies already queued finish first, so that what is read or deleted is
  // what this page wrote last.
  const settled = async (): Promise<void> => {
    while (copying) await copying;
  };

  return {
    written() {
      if (covered >= wanted) return Promise.resolve();
      const upTo = wanted;
      return new Promise((settle) => waiting.push({ upTo, settle }));
    },
    async load(userId) {
      await install();
      await settled();
      return `${ENGINE_FOLDER}/${databaseFileName(userId)}`;
    },
    async remove(userId) {
      await install();
      await settled();
      const path = `${ENGINE_FOLDER}/${databaseFileName(userId)}`;
      for (const file of [path, `${path}-journal`]) {
        if (fs.analyzePath(file).exists) fs.unlink(file);
      }
      await sync(fs, false);
    },
  };
}
