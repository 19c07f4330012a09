// The base of both interface clients: the change subscribers, the last sync
// status, and a default for every operation. An implementation overrides
// what it serves; an operation it does not serve rejects with
// "CalyraClient: not implemented yet (lands in web edition)".

import { ADMIN_METHODS, API_METHODS, type CalyraApi } from "./api";
import { downloadBlob } from "./download";
import type { Capabilities } from "./platform";
import { reportClientError } from "./report";
import type { SyncStatusValue } from "./types";

export const ADMIN_WEB_ONLY = "admin endpoints are web-only";
export const OFFLINE_READER_UNAVAILABLE = "offline reader not available on this platform";

export function notImplemented(area: string): Error {
  return new Error(`CalyraClient: not implemented yet (lands in ${area})`);
}

// Every operation's signature comes from CalyraApi; the base class itself
// defines only the few defaults that callers reach, and the rest are
// installed below.
export interface CalyraClient extends CalyraApi {}

export abstract class CalyraClient {
  readonly listeners = new Set<() => void>();
  /** Last known sync status; changed by "sync-status" events or the web client's passes. */
  status: SyncStatusValue = "idle";
  /** Detail text of the last status. */
  warningDetail: string | null = null;
  abstract readonly platform: string;
  abstract readonly capabilities: Capabilities;

  /** Adds a change subscriber; the returned function removes it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Calls every subscriber in insertion order; one that throws is reported and the rest still run. */
  emitChange(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        reportClientError(error, { source: "client/emitChange" });
      }
    }
  }

  /** "warning" while idle with a detail text, else the status itself. */
  syncStatus(): SyncStatusValue {
    return this.status === "idle" && this.warningDetail ? "warning" : this.status;
  }

  syncStatusDetail(): string | null {
    return this.warningDetail;
  }

  async initialModule(): Promise<string | null> {
    return null;
  }

  async checkForUpdate(): Promise<string | null> {
    return null;
  }

  async installUpdate(): Promise<void> {}

  async revealExtensionFolder(): Promise<string | null> {
    return null;
  }

  async fetchOfflineContent(_pageUuid: string): Promise<string> {
    throw OFFLINE_READER_UNAVAILABLE;
  }

  async openOfflineCopy(_pageUuid: string): Promise<void> {}

  async saveFile(name: string, data: string | Uint8Array, mime: string): Promise<unknown> {
    downloadBlob(name, data, mime);
    return true;
  }
}

const base = CalyraClient.prototype as unknown as Record<string, unknown>;
for (const name of ADMIN_METHODS) {
  base[name] = () => Promise.reject(ADMIN_WEB_ONLY);
}
for (const name of API_METHODS) {
  if (!(name in base)) {
    base[name] = () => Promise.reject(notImplemented("web edition"));
  }
}
