// The base of both interface clients: the change subscribers, the last sync
// status, and a default for every operation. An implementation overrides
// what it serves; an operation it does not serve rejects with
// "CalyraClient: not implemented yet (lands in web edition)".

import { ANYTHING, readAreaOf, type Area, type Change } from "./afterChange";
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

/** The areas one fetch read from (null: anything), known once it has settled. */
export interface TrackedFetch<T> {
  readonly done: Promise<T>;
  readonly areas: () => ReadonlySet<Area> | null;
}

export abstract class CalyraClient {
  readonly listeners = new Set<() => void>();
  /** Subscribers that are told what a notification can have changed (the live queries). */
  readonly watchers = new Set<(change: Change) => void>();
  /** The reads of the fetch whose synchronous part runs now. */
  private readingFor: Set<string> | null = null;
  /** The reads of every tracked fetch still under way. */
  private readonly openFetches = new Set<Set<string>>();
  /** The fetches one of whose calls settled in this task. */
  private justAnswered: Set<Set<string>> | null = null;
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

  /**
   * Adds a subscriber that is also told what may have changed; the returned
   * function removes it. Called after the plain subscribers.
   */
  watch(watcher: (change: Change) => void): () => void {
    this.watchers.add(watcher);
    return () => {
      this.watchers.delete(watcher);
    };
  }

  /**
   * Calls every subscriber in insertion order, then every watcher with
   * `change`; one that throws is reported and the rest still run.
   */
  emitChange(change: Change = ANYTHING): void {
    const called: (() => void)[] = [...this.listeners, ...[...this.watchers].map((w) => () => w(change))];
    for (const listener of called) {
      try {
        listener();
      } catch (error) {
        reportClientError(error, { source: "client/emitChange" });
      }
    }
  }

  /**
   * Runs `fetch`, noting the commands it reads. A read started in its
   * synchronous part is its own; one started later, in the task in which
   * one of its calls settled, counts as its continuation (and as that of
   * any other fetch whose call settled in that task: a fetch may be credited
   * with more reads than its own). A fetch that read nothing known, or
   * failed, reads anything.
   */
  trackReads<T>(fetch: () => Promise<T>): TrackedFetch<T> {
    const reads = new Set<string>();
    const outer = this.readingFor;
    this.readingFor = reads;
    let done: Promise<T>;
    try {
      done = fetch();
    } catch (error) {
      done = Promise.reject(error);
    } finally {
      this.readingFor = outer;
    }
    this.openFetches.add(reads);
    let failed = false;
    const settled = done.then(
      (value) => value,
      (error: unknown) => {
        failed = true;
        throw error;
      },
    );
    void settled.then(
      () => this.openFetches.delete(reads),
      () => this.openFetches.delete(reads),
    );
    return {
      done: settled,
      areas: () => {
        if (failed || reads.size === 0) return null;
        const areas = new Set<Area>();
        for (const command of reads) {
          const area = readAreaOf(command);
          if (area === null) return null;
          areas.add(area);
        }
        return areas;
      },
    };
  }

  /**
   * Notes that `command` is being invoked, for the fetches that track their
   * reads; answers the fetches it was counted for, to hand to noteAnswered.
   */
  protected noteCall(command: string): ReadonlySet<Set<string>> {
    if (this.readingFor) {
      this.readingFor.add(command);
      return new Set([this.readingFor]);
    }
    const owners = new Set<Set<string>>();
    for (const reads of this.justAnswered ?? []) {
      if (!this.openFetches.has(reads)) continue;
      reads.add(command);
      owners.add(reads);
    }
    return owners;
  }

  /**
   * Notes that a call noted by noteCall has settled: a read started before
   * this task ends is the continuation of those fetches.
   */
  protected noteAnswered(owners: ReadonlySet<Set<string>>): void {
    if (owners.size === 0) return;
    if (!this.justAnswered) {
      const answered = (this.justAnswered = new Set());
      setTimeout(() => {
        if (this.justAnswered === answered) this.justAnswered = null;
      }, 0);
    }
    for (const reads of owners) this.justAnswered.add(reads);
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
