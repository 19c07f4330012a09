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
