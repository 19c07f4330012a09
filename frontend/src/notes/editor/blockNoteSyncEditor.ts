import type { NotesEditorInstance } from "./schema";
import type { SyncBlock, SyncEditor } from "./sync";

const RE_KEYED_NODES = new Set(["blockContainer", "columnList", "column"]);

/** The sync's view of a BlockNote editor; after tear-down it answers from the last document it saw. */
export class BlockNoteSyncEditor implements SyncEditor {
  alive = true;
  private last: SyncBlock[];
  constructor(private readonly editor: NotesEditorInstance) {
    this.last = editor.document as SyncBlock[];
  }
  blocks(): SyncBlock[] {
    if (this.alive) {
      try {
        this.last = this.editor.document as SyncBlock[];
      } catch {
        this.alive = false;
      }
    }
    return this.last;
  }
  rekey(pairs: ReadonlyMap<string, string>): boolean {
    if (!this.alive) {
      if (![...pairs.keys()].every((id) => this.last.some((b) => b.id === id))) return false;
      this.last = this.last.map((b) => ({ ...b, id: pairs.get(b.id) ?? b.id }));
      return true;
    }
    return this.editor.transact((tr) => {
      const found = new Map<string, number>();
      tr.doc.descendants((node, pos) => {
        const id = node.attrs.id;
        if (RE_KEYED_NODES.has(node.type.name) && typeof id === "string" && pairs.has(id) && !found.has(id)) found.set(id, pos);
        return true;
      });
      if (found.size < pairs.size) return false;
      for (const [old, pos] of found) tr.setNodeAttribute(pos, "id", pairs.get(old)!);
      tr.setMeta("addToHistory", false);
      return true;
    });
  }
  replaceBlock(id: string, block: SyncBlock): void {
    this.editor.replaceBlocks([id], [block as never]);
  }
  insertBlock(block: SyncBlock, referenceId: string, placement: "before" | "after"): void {
    this.editor.insertBlocks([block as never], referenceId, placement);
  }
  removeBlocks(ids: readonly string[]): void {
    this.editor.removeBlocks([...ids]);
  }
  replaceByEmptyParagraph(ids: readonly string[]): void {
    this.editor.replaceBlocks([...ids], [{ type: "paragraph" }]);
  }
}

