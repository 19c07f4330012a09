// The stored block rows of the pages widgets read, one cache for the whole
// interface: fetched on first request, refetched shortly after changes settle,
// so every widget of every page evaluates against the same rows.
import type { NoteBlockDto } from "../../client/types";

/** The part of the client the cache uses. */
export interface RowsClient {
  subscribe(listener: () => void): () => void;
  listNoteBlocks(pageUuid: string): Promise<NoteBlockDto[]>;
}

interface CachedPage {
  rows: NoteBlockDto[] | null;
  fetching: boolean;
}

export const REFRESH_DELAY_MS = 300;

const sameRows = (a: readonly NoteBlockDto[], b: readonly NoteBlockDto[]): boolean =>
  a.length === b.length && a.every((row, i) => JSON.stringify(row) === JSON.stringify(b[i]));

export class NoteBlockRowsCache {
  private readonly pages = new Map<string, CachedPage>();
  private readonly listeners = new Set<() => void>();
  private client: RowsClient | null = null;
  private stopListening: (() => void) | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** goes up whenever cached rows change */
  version = 0;

  subscribe(client: RowsClient, listener: () => void): () => void {
    if (this.listeners.size === 0) {
      this.client = client;
      this.stopListening = client.subscribe(() => this.schedule());
      // pages asked for before anyone subscribed (a first render) are fetched now
      for (const [uuid, page] of this.pages) if (page.rows === null && !page.fetching) this.fetch(uuid, page);
    }
    this.listeners.add(listener);
    return () => {
      if (!this.listeners.delete(listener) || this.listeners.size > 0) return;
      this.stopListening?.();
      this.stopListening = null;
      if (this.timer !== null) clearTimeout(this.timer);
      this.timer = null;
      this.pages.clear();
      this.client = null;
    };
  }

  /** The cached rows of a page; undefined while they are not fetched yet (the first request starts the fetch). */
  getRows(pageUuid: string): readonly NoteBlockDto[] | undefined {
    let page = this.pages.get(pageUuid);
    if (!page) {
      page = { rows: null, fetching: false };
      this.pages.set(pageUuid, page);
      this.fetch(pageUuid, page);
    }
    return page.rows ?? undefined;
  }

  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      for (const [uuid, page] of this.pages) if (!page.fetching) this.fetch(uuid, page);
    }, REFRESH_DELAY_MS);
  }

  private fetch(pageUuid: string, page: CachedPage): void {
    const client = this.client;
    if (!client) return;
    page.fetching = true;
    const settle = (rows: NoteBlockDto[]) => {
      page.fetching = false;
      // dropped (the last subscriber left) while the fetch ran
      if (this.pages.get(pageUuid) !== page) return;
      if (page.rows !== null && sameRows(page.rows, rows)) return;
      page.rows = rows;
      this.version += 1;
      for (const listener of [...this.listeners]) listener();
    };
    client.listNoteBlocks(pageUuid).then(
      (rows) => settle(Array.isArray(rows) ? rows : []),
      () => settle([]),
    );
  }
}

export const noteBlockRowsCache = new NoteBlockRowsCache();
