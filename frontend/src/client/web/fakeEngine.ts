// A stand-in for the browser engine in the web client's tests: pending
// operations to push, a pull cursor, and a log of the sync calls.

import type { SyncEngine } from "./syncPass";

export class FakeSyncEngine implements SyncEngine {
  readonly calls: [string, ...unknown[]][] = [];
  pending: { dropped: number[]; chunks: { request: unknown; ids: number[] }[] } = { dropped: [], chunks: [] };
  cursor = 0;
  warning: string | null = null;
  freed = false;

  private log(name: string, ...args: unknown[]) {
    if (this.freed) throw new Error(`${name}: the database was freed`);
    this.calls.push([name, ...args]);
  }

  callsOf(name: string): unknown[][] {
    return this.calls.filter((c) => c[0] === name).map((c) => c.slice(1));
  }

  pendingPush(): string {
    this.log("pendingPush");
    return JSON.stringify(this.pending);
  }
  markSynced(ids: string): void {
    this.log("markSynced", ids);
  }
  recordStorageUsage(usageBytes?: number | null, quotaBytes?: number | null): void {
    this.log("recordStorageUsage", usageBytes, quotaBytes);
  }
  recordRejected(count: number): void {
    this.log("recordRejected", count);
  }
  lastSeq(): number {
    this.log("lastSeq");
    return this.cursor;
  }
  deviceId(): string {
    this.log("deviceId");
    return "dev-1";
  }
  applyPull(answer: string): string {
    this.log("applyPull", answer);
    const latest = (JSON.parse(answer) as { latest_seq?: number }).latest_seq;
    if (typeof latest === "number") this.cursor = latest;
    return '{"applied":0,"skipped":0}';
  }
  syncWarning(): string | null {
    this.log("syncWarning");
    return this.warning;
  }
  free(): void {
    this.freed = true;
  }
}

/**
 * A whole fake database: the sync operations of FakeSyncEngine, and every
 * other engine operation recorded in `calls` and answered from `answers`
 * (JSON text "[]" for a list when none is set).
 */
export function fakeLocalDb(answers: Record<string, unknown> = {}): FakeSyncEngine & Record<string, unknown> {
  const engine = new FakeSyncEngine();
  return new Proxy(engine, {
    get(target, property, receiver) {
      // "then" stays absent, so that the database is not taken for a promise
      if (typeof property !== "string" || property === "then" || property in target) {
        return Reflect.get(target, property, receiver);
      }
      return (...args: unknown[]) => {
        if (target.freed) throw new Error(`${property}: the database was freed`);
        target.calls.push([property, ...args]);
        return property in answers ? answers[property] : "[]";
      };
    },
  }) as FakeSyncEngine & Record<string, unknown>;
}

/** The browser's lock manager for one page's tests: a lock held elsewhere until `free` is called. */
export class FakeLocks {
  private held = new Set<string>();
  private waiting = new Map<string, (() => void)[]>();

  holdElsewhere(name: string): () => void {
    this.held.add(name);
    return () => this.let(name);
  }

  isHeld(name: string): boolean {
    return this.held.has(name);
  }

  private let(name: string) {
    this.held.delete(name);
    const next = this.waiting.get(name)?.shift();
    next?.();
  }

  async request(name: string, options: { ifAvailable?: boolean }, callback: (lock: unknown) => Promise<void> | void): Promise<unknown> {
    if (this.held.has(name)) {
      if (options.ifAvailable) return callback(null);
      await new Promise<void>((resolve) => {
        const queue = this.waiting.get(name) ?? [];
        queue.push(resolve);
        this.waiting.set(name, queue);
      });
    }
    this.held.add(name);
    try {
      return await callback({ name });
    } finally {
      this.let(name);
    }
  }
}
