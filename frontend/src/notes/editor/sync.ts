// Keeps one page's editor document and its note-block rows in step: each
// top-level block is one row. Local changes are written 600 ms after the last
// one; every change notification of the client reads the rows back in,
// leaving alone the blocks changed here and not yet written.
import type { NoteBlockDto } from "../../client/types";
import { assignBlockPositions } from "./blockPositions";
import { blockContentJson, blockPlainText, type BlockLike } from "./content";

export const FLUSH_DELAY_MS = 600;
const UUID_CONFLICT = "UNIQUE constraint failed: note_blocks.uuid";

export interface SyncBlock extends BlockLike {
  id: string;
}

/** What the sync needs of the editor. */
export interface SyncEditor {
  /** The top-level blocks in document order. */
  blocks(): SyncBlock[];
  /** Gives blocks new ids in one step kept out of the undo history; false (and no change) when an id is missing. */
  rekey(pairs: ReadonlyMap<string, string>): boolean;
  replaceBlock(id: string, block: SyncBlock): void;
  insertBlock(block: SyncBlock, referenceId: string, placement: "before" | "after"): void;
  removeBlocks(ids: readonly string[]): void;
  /** Replaces the given blocks (the whole document) by one empty paragraph. */
  replaceByEmptyParagraph(ids: readonly string[]): void;
}

export interface SyncClient {
  listNoteBlocks(pageUuid: string): Promise<NoteBlockDto[]>;
  addNoteBlock(uuid: string, pageUuid: string, blockType: string, content: string, plainText: string, position: number): Promise<void>;
  updateNoteBlock(uuid: string, content: string, plainText: string, blockType: string, position: number): Promise<void>;
  deleteNoteBlock(uuid: string): Promise<void>;
}

interface Known {
  json: string;
  /** the row as the editor holds it, when that text differs from the row's (key order, default props) */
  normal?: string;
  blockType: string;
  position: number;
}

export interface SyncOptions {
  client: SyncClient;
  pageUuid: string;
  editor: SyncEditor;
  /** The rows the editor was filled from (only those it could show). */
  initialRows: readonly NoteBlockDto[];
  /** A row as an editor block, or null when this editor cannot show it. */
  parseRow: (row: NoteBlockDto) => SyncBlock | null;
  report: (error: unknown, source: string) => void;
  newUuid?: () => string;
  delayMs?: number;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class NoteBlockSync {
  private readonly known = new Map<string, Known>();
  private readonly retired = new Set<string>();
  private readonly dirtyIds = new Set<string>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private flushing = false;
  private flushAgain = false;
  private refreshing = false;
  private refreshPending = false;
  private readonly newUuid: () => string;
  private readonly delayMs: number;
  /**
   * The stored form of each block object the editor handed out: the editor
   * gives the same object for a block it did not change, so a keystroke in
   * a long page serializes one block, not the page.
   */
  private readonly jsonOf = new WeakMap<SyncBlock, string>();

  constructor(private readonly options: SyncOptions) {
    this.newUuid = options.newUuid ?? (() => crypto.randomUUID());
    this.delayMs = options.delayMs ?? FLUSH_DELAY_MS;
    for (const row of options.initialRows) this.known.set(row.uuid, { json: row.content, blockType: row.blockType, position: row.position });
    this.noteEditorForm(options.editor.blocks());
  }

  private contentJson(block: SyncBlock): string {
    let json = this.jsonOf.get(block);
    if (json === undefined) {
      json = blockContentJson(block);
      this.jsonOf.set(block, json);
    }
    return json;
  }

  /** Remembers how the editor holds the known rows, so that holding them is not taken for a change. */
  private noteEditorForm(blocks: readonly SyncBlock[], only?: ReadonlySet<string>): void {
    for (const block of blocks) {
      const known = this.known.get(block.id);
      if (!known || (only && !only.has(block.id))) continue;
      const json = this.contentJson(block);
      known.normal = json === known.json ? undefined : json;
    }
  }

  private matches(id: string, json: string): boolean {
    const known = this.known.get(id);
    return known !== undefined && (known.json === json || known.normal === json);
  }

  /** The ids changed here and not yet written (for tests and the refresh). */
  get dirty(): ReadonlySet<string> {
    return this.dirtyIds;
  }

  /** The ids that differ from the rows: new or edited blocks, and rows whose block is gone. */
  private changedIds(): string[] {
    const blocks = this.options.editor.blocks();
    const present = new Set<string>();
    const changed: string[] = [];
    for (const block of blocks) {
      present.add(block.id);
      if (!this.matches(block.id, this.contentJson(block))) changed.push(block.id);
    }
    for (const id of this.known.keys()) if (!present.has(id)) changed.push(id);
    return changed;
  }

  /** Call on every change of the editor document. */
  noteChange(): void {
    for (const id of this.changedIds()) this.dirtyIds.add(id);
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.flush();
    }, this.delayMs);
  }

  /** Starts a pending flush at once (unload, tear-down). */
  flushNow(): Promise<void> {
    if (this.timer === null) return Promise.resolve();
    clearTimeout(this.timer);
    this.timer = null;
    return this.flush();
  }

  async flush(): Promise<void> {
    if (this.flushing) {
      this.flushAgain = true;
      return;
    }
    this.flushing = true;
    try {
      do {
        this.flushAgain = false;
        try {
          await this.pass();
        } catch (error) {
          this.flushAgain = false;
          this.options.report(new Error(`notes flush failed: ${messageOf(error)}`), "notes.flush");
        }
      } while (this.flushAgain);
    } finally {
      this.flushing = false;
    }
    if (this.refreshPending) {
      this.refreshPending = false;
      void this.refresh();
    }
  }

  private rekey(pairs: Map<string, string>): boolean {
    return this.options.editor.rekey(pairs);
  }

  private async pass(): Promise<void> {
    const { client, pageUuid, editor } = this.options;
    // a block brought back by undo carries a uuid whose row is gone for good
    const revived = new Map<string, string>();
    for (const block of editor.blocks()) if (!this.known.has(block.id) && this.retired.has(block.id)) revived.set(block.id, this.newUuid());
    if (revived.size > 0 && !this.rekey(revived)) throw new Error("could not re-key a restored block");

    const blocks = editor.blocks();
    const positions = assignBlockPositions(
      blocks.map((b) => b.id),
      (id) => this.known.get(id)?.position,
    );
    const seen = new Set<string>();
    for (const [i, block] of blocks.entries()) {
      const json = this.contentJson(block);
      const position = positions[i];
      const known = this.known.get(block.id);
      let id = block.id;
      if (!known) {
        try {
          await client.addNoteBlock(id, pageUuid, block.type, json, blockPlainText(block), position);
        } catch (error) {
          if (!messageOf(error).includes(UUID_CONFLICT)) throw error;
          const fresh = this.newUuid();
          if (!this.rekey(new Map([[id, fresh]]))) throw error;
          this.retired.add(id);
          this.dirtyIds.delete(id);
          this.options.report(new Error("notes flush: re-keyed a block after a uuid conflict"), "notes.flush.rekey");
          id = fresh;
          await client.addNoteBlock(id, pageUuid, block.type, json, blockPlainText(block), position);
        }
      } else if (!this.matches(id, json) || known.blockType !== block.type || known.position !== position) {
        await client.updateNoteBlock(id, json, blockPlainText(block), block.type, position);
      } else {
        seen.add(id);
        continue;
      }
      seen.add(id);
      this.known.set(id, { json, blockType: block.type, position });
    }
    for (const id of [...this.known.keys()]) {
      if (seen.has(id)) continue;
      await client.deleteNoteBlock(id);
      this.known.delete(id);
      this.retired.add(id);
    }
    this.dirtyIds.clear();
    for (const id of this.changedIds()) this.dirtyIds.add(id);
  }

  /** Call on every change notification of the client. */
  async refresh(): Promise<void> {
    if (this.flushing || this.refreshing) {
      this.refreshPending = true;
      return;
    }
    this.refreshing = true;
    try {
      await this.refreshOnce();
    } finally {
      this.refreshing = false;
    }
    if (this.refreshPending && !this.flushing) {
      this.refreshPending = false;
      void this.refresh();
    }
  }

  private async refreshOnce(): Promise<void> {
    const { client, pageUuid, editor, parseRow } = this.options;
    let rows: NoteBlockDto[];
    try {
      rows = await client.listNoteBlocks(pageUuid);
    } catch {
      return;
    }
    if (!Array.isArray(rows)) return;
    if (this.flushing) {
      this.refreshPending = true;
      return;
    }
    const rowIds = new Set(rows.map((r) => r.uuid));
    const removed = editor
      .blocks()
      .map((b) => b.id)
      .filter((id) => !rowIds.has(id) && this.known.has(id) && !this.dirtyIds.has(id));
    const touched = new Set<string>();
    const rowPosition = new Map(rows.map((r) => [r.uuid, r.position]));
    const positionOf = (id: string) => rowPosition.get(id) ?? this.known.get(id)?.position;

    // the document is read again only after an insertion: reading it per row
    // made a read-back of a long page take seconds
    let blocks = editor.blocks();
    let shown = new Set(blocks.map((b) => b.id));
    for (const row of rows) {
      if (this.dirtyIds.has(row.uuid)) continue;
      const block = parseRow(row);
      // a row this editor cannot show is never written nor deleted from here
      if (block === null) continue;
      const before = this.known.get(row.uuid);
      this.known.set(row.uuid, { json: row.content, blockType: row.blockType, position: row.position });
      if (shown.has(row.uuid)) {
        if (before?.json !== row.content) {
          editor.replaceBlock(row.uuid, block);
          touched.add(row.uuid);
        } else if (before.normal !== undefined) this.known.get(row.uuid)!.normal = before.normal;
        continue;
      }
      touched.add(row.uuid);
      const next = blocks.find((b) => {
        const p = positionOf(b.id);
        return p !== undefined && (p > row.position || (p === row.position && b.id > row.uuid));
      });
      if (next) editor.insertBlock(block, next.id, "before");
      else if (blocks.length > 0) editor.insertBlock(block, blocks[blocks.length - 1].id, "after");
      blocks = editor.blocks();
      shown = new Set(blocks.map((b) => b.id));
    }

    this.noteEditorForm(editor.blocks(), touched);

    if (removed.length > 0) {
      for (const id of removed) {
        this.known.delete(id);
        this.retired.add(id);
      }
      const remaining = editor.blocks().filter((b) => !removed.includes(b.id));
      if (remaining.length === 0) editor.replaceByEmptyParagraph(removed);
      else editor.removeBlocks(removed);
    }
  }
}
