// The pages of imports still running, noted in local storage so that an
// import cut short by a closed window or a crash is undone the next time
// the notes open: its page, and whatever blocks it holds, is deleted.
import type { CalyraClient } from "../../client/client";
import { readLocal, removeLocal, writeLocal } from "../../services/storage";

export const UNFINISHED_KEY = "qiro:markdown-imports";

// The imports this page runs itself: never undone from here.
const running = new Set<string>();

function read(): string[] {
  try {
    const value: unknown = JSON.parse(readLocal(UNFINISHED_KEY) ?? "[]");
    return Array.isArray(value) ? value.filter((uuid): uuid is string => typeof uuid === "string") : [];
  } catch {
    return [];
  }
}

// Storage refused: the import still runs, only a closed window would leave its page.
function write(uuids: readonly string[]) {
  if (uuids.length === 0) removeLocal(UNFINISHED_KEY);
  else writeLocal(UNFINISHED_KEY, JSON.stringify(uuids));
}

/** Whether this page's own import is still filling the page. */
export function isImporting(pageUuid: string): boolean {
  return running.has(pageUuid);
}

export function markUnfinished(pageUuid: string) {
  running.add(pageUuid);
  write([...read().filter((uuid) => uuid !== pageUuid), pageUuid]);
}

export function forgetUnfinished(pageUuid: string) {
  running.delete(pageUuid);
  write(read().filter((uuid) => uuid !== pageUuid));
}

/** Deletes the pages of imports that another run of the page left unfinished. */
export async function removeUnfinishedImports(client: CalyraClient): Promise<void> {
  for (const uuid of read()) {
    if (running.has(uuid)) continue;
    // a page never made answers that it has no row: nothing to undo either way
    await client.deleteNotePage(uuid).catch(() => {});
    write(read().filter((other) => other !== uuid));
  }
}
