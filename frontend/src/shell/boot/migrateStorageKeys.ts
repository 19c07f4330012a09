// One-time move of the interface's local-storage keys from the former
// "calyra" prefixes to the "qiro" ones.
//
// The old keys stay and a key that already has a new value keeps it. The
// keys are listed before anything is written: writing while walking
// storage.key(i) shifts the indexes, so some keys would be skipped or seen
// twice. The flag is written last, so a storage error part-way leaves it
// unset and the next load tries again.

import { localStore } from "../../services/storage";

export const MIGRATED_KEY = "qiro_storage_migrated";

const PREFIXES: readonly [string, string][] = [
  ["calyra_", "qiro_"],
  ["calyra.", "qiro."],
  ["calyra:", "qiro:"],
];

function renamed(key: string): string | null {
  for (const [from, to] of PREFIXES) {
    if (key.startsWith(from)) return to + key.slice(from.length);
  }
  return null;
}

export function migrateStorageKeys(storage: Storage | null = localStore()): void {
  if (!storage) return;
  try {
    if (storage.getItem(MIGRATED_KEY) !== null) return;
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key !== null) keys.push(key);
    }
    for (const key of keys) {
      const target = renamed(key);
      if (target === null || storage.getItem(target) !== null) continue;
      const value = storage.getItem(key);
      if (value !== null) storage.setItem(target, value);
    }
    storage.setItem(MIGRATED_KEY, "1");
  } catch {
    // unreadable or full storage: try again at the next load
  }
}
