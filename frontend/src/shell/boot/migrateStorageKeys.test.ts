import { describe, expect, it } from "vitest";
import { migrateStorageKeys } from "./migrateStorageKeys";

// A storage whose key order is a hash that changes with its size, as a hash
// table's does when it grows: every insertion reshuffles key(i), so a walk
// that writes as it goes skips some keys.
const slot = (key: string, size: number) => {
  let x = Math.imul(size, 2654435761) >>> 0;
  for (const c of key) x = Math.imul(x ^ c.charCodeAt(0), 16777619) >>> 0;
  return x;
};

class ShufflingStorage implements Storage {
  private items = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.items.size;
  }
  key(i: number) {
    const size = this.items.size;
    return [...this.items.keys()].sort((a, b) => slot(a, size) - slot(b, size))[i] ?? null;
  }
  getItem(k: string) {
    return this.items.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (this.failWrites) throw new DOMException("full", "QuotaExceededError");
    this.items.set(k, v);
  }
  removeItem(k: string) {
    this.items.delete(k);
  }
  clear() {
    this.items.clear();
  }
  entries() {
    return Object.fromEntries([...this.items].sort());
  }
}

function storageWith(values: Record<string, string>) {
  const s = new ShufflingStorage();
  for (const [k, v] of Object.entries(values)) s.setItem(k, v);
  return s;
}

describe("storage-key migration", () => {
  it("copies each old prefix to its new one, keeps the old keys and writes the flag", () => {
    const s = storageWith({
      "calyra_theme": "ocean",
      "calyra.justRegistered": "a@b.c",
      "calyra:notes:page": "p1",
      "calyraish": "x",
      "other": "y",
    });
    migrateStorageKeys(s);
    expect(s.entries()).toEqual({
      "calyra.justRegistered": "a@b.c",
      "calyra:notes:page": "p1",
      "calyra_theme": "ocean",
      "calyraish": "x",
      "other": "y",
      "qiro.justRegistered": "a@b.c",
      "qiro:notes:page": "p1",
      "qiro_storage_migrated": "1",
      "qiro_theme": "ocean",
    });
  });

  it("keeps an existing new value", () => {
    const s = storageWith({ calyra_theme: "ocean", qiro_theme: "forest" });
    migrateStorageKeys(s);
    expect(s.getItem("qiro_theme")).toBe("forest");
  });

  it("copies nothing once the flag is set", () => {
    const s = storageWith({ calyra_theme: "ocean", qiro_storage_migrated: "1" });
    migrateStorageKeys(s);
    expect(s.getItem("qiro_theme")).toBeNull();
  });

  it("reaches every key although writes reorder the storage", () => {
    const old = Object.fromEntries(Array.from({ length: 30 }, (_, i) => [`calyra_k${String(i).padStart(2, "0")}`, `v${i}`]));
    const s = storageWith(old);
    migrateStorageKeys(s);
    for (let i = 0; i < 30; i++) expect(s.getItem(`qiro_k${String(i).padStart(2, "0")}`)).toBe(`v${i}`);
  });

  it("stops silently without the flag when a write throws, and runs again next time", () => {
    const s = storageWith({ calyra_theme: "ocean" });
    s.failWrites = true;
    expect(() => migrateStorageKeys(s)).not.toThrow();
    expect(s.getItem("qiro_storage_migrated")).toBeNull();
    s.failWrites = false;
    migrateStorageKeys(s);
    expect(s.getItem("qiro_theme")).toBe("ocean");
    expect(s.getItem("qiro_storage_migrated")).toBe("1");
  });

  it("does nothing without storage or with storage that cannot be read", () => {
    expect(() => migrateStorageKeys(null)).not.toThrow();
    const broken = storageWith({});
    broken.getItem = () => {
      throw new DOMException("denied", "SecurityError");
    };
    expect(() => migrateStorageKeys(broken)).not.toThrow();
  });
});
