// The base of both interface clients: the change subscribers, the last sync
// status and its own subscribers, and a default for every operation. An
// implementation overrides what it serves; an operation it does not serve
// rejects with "CalyraClient: not implemented yet (lands in web edition)".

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
  readonly statusListeners = new Set<() => void>();
  /** Last known sync status; changed by "sync-status" events or the web client's passes. */
  status: SyncStatusValue = "idle";
  /** Detail text of the last status. */
  warningDetail: string | null = null;
  abstract readonly platform: string;
  abstract readonly capabilities: Capabilities;

  /** Adds a change subscriber; the returned function removes it. */
  subscribe(listener: () => void): () => void {
    return addTo(this.listeners, listener);
  }

  /** Calls every subscriber in insertion order; one that throws is reported and the rest still run. */
  emitChange(): void {
    callAll(this.listeners, "client/emitChange");
  }

  /**
   * Adds a subscriber to the sync status (what `syncStatus` answers). A
   * status alone says nothing about the stored data: the screens' reads
   * follow `subscribe`, not this.
   */
  subscribeStatus(listener: () => void): () => void {
    return addTo(this.statusListeners, listener);
  }

  /** Calls every status subscriber, as `emitChange` does its own. */
  emitStatus(): void {
    callAll(this.statusListeners, "client/emitStatus");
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

function addTo(listeners: Set<() => void>, listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function callAll(listeners: ReadonlySet<() => void>, source: string): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      reportClientError(error, { source });
    }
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
