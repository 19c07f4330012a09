// One tab at a time per database: each tab holds the user's database file in
// its own memory and writes all of it back to IndexedDB, so a second tab
// would overwrite the first one's unsynced changes (and the other way round).
// An exclusive Web Lock per database keeps the second tab waiting, and
// telling the user so, until the first one lets go.

export const WAITING_TEXT = "Qirō is open in another tab. This tab goes on as soon as that one is closed.";

/** What of the browser's lock manager is used; absent in browsers without it. */
export interface LockManagerLike {
  request(name: string, options: { mode: "exclusive"; ifAvailable?: boolean }, callback: (lock: unknown) => Promise<void> | void): Promise<unknown>;
}

export function lockName(userId: string): string {
  return `calyra_${userId}.db`;
}

/**
 * Takes the database's lock, calling `waiting` once when another tab holds
 * it and then waiting for it; answers the function that releases it.
 */
export async function holdDatabaseLock(
  locks: LockManagerLike | undefined,
  userId: string,
  waiting: () => void,
): Promise<() => void> {
  if (!locks) return () => {};
  let release!: () => void;
  const held = new Promise<void>((resolve) => {
    release = resolve;
  });
  const name = lockName(userId);
  const taken = await new Promise<boolean>((resolve, reject) => {
    locks
      .request(name, { mode: "exclusive", ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        return lock === null ? undefined : held;
      })
      .catch(reject);
  });
  if (!taken) {
    waiting();
    await new Promise<void>((resolve, reject) => {
      locks
        .request(name, { mode: "exclusive" }, () => {
          resolve();
          return held;
        })
        .catch(reject);
    });
  }
  return release;
}

/** A notice at the top of the page while this tab waits; the function removes it. */
export function showWaitingNotice(): () => void {
  if (typeof document === "undefined") return () => {};
  const notice = document.createElement("div");
  notice.setAttribute("role", "status");
  notice.className =
    "fixed inset-x-0 top-0 z-[1000] bg-amber-100 px-4 py-2 text-center text-sm text-amber-950 shadow dark:bg-amber-900 dark:text-amber-50";
  notice.textContent = WAITING_TEXT;
  document.body.appendChild(notice);
  return () => notice.remove();
}
