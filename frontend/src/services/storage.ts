// Guarded access to the web view's local and session storage.
//
// Every read and write the interface makes goes through here: a storage that
// cannot be reached or read counts as empty (so the caller's default applies)
// and a write that fails is ignored. Nothing here throws.

type Area = "localStorage" | "sessionStorage";

function area(name: Area): Storage | null {
  try {
    return typeof window === "undefined" ? null : window[name];
  } catch {
    return null;
  }
}

function read(name: Area, key: string): string | null {
  try {
    return area(name)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(name: Area, key: string, value: string): void {
  try {
    area(name)?.setItem(key, value);
  } catch {
    // full or forbidden storage: the value is simply not kept
  }
}

function remove(name: Area, key: string): void {
  try {
    area(name)?.removeItem(key);
  } catch {
    // as for write
  }
}

/** The local storage object, or null when the page may not use it. */
export const localStore = (): Storage | null => area("localStorage");

/** The stored text under `key`, or null when absent or unreadable. */
export const readLocal = (key: string): string | null => read("localStorage", key);
/** Stores `value` under `key`; a failure is ignored. */
export const writeLocal = (key: string, value: string): void => write("localStorage", key, value);
/** Removes `key`; a failure is ignored. */
export const removeLocal = (key: string): void => remove("localStorage", key);

export const readSession = (key: string): string | null => read("sessionStorage", key);
export const writeSession = (key: string, value: string): void => write("sessionStorage", key, value);
export const removeSession = (key: string): void => remove("sessionStorage", key);
