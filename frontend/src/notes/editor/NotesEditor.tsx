// The editing surface of a plain note page: a BlockNote editor filled from
// the page's block rows and kept in step with them (see sync.ts). Loaded on
// demand with BlockNote and Mantine as its own asset.
import "@blocknote/mantine/style.css";
import "./editor.css";
import { BlockNoteView } from "@blocknote/mantine";
import { useCreateBlockNote } from "@blocknote/react";
import { useEffect, useMemo, useRef, useState } from "react";
import type { CalyraClient } from "../../client/client";
import { reportClientError } from "../../client/report";
import type { NoteBlockDto, NotePageDto } from "../../client/types";
import { useTheme } from "../../shell/theme/useTheme";
import { useNotePages } from "../notePagesContext";
import type { PageMode } from "../texts";
import { resolveAttachmentUrl, uploadImage } from "./attachments";
import { blockContentJson, blockPlainText } from "./content";
import { FoldGutter, useFolds } from "./folding";
import { EditorMenus } from "./menus";
import { MoveBlockDialog } from "./MoveBlockDialog";
import { notesSchema, schemaKnows, type NotesBlock, type NotesEditorInstance } from "./schema";
import { BlockNoteSyncEditor } from "./blockNoteSyncEditor";
import { NoteBlockSync, type SyncBlock } from "./sync";
import { convertWikiMarkdown, looksLikeWikiMarkdown } from "./wiki";
import { WidgetHostContext } from "./WidgetHostContext";

export interface NotesEditorProps {
  client: CalyraClient;
  pageUuid: string;
  initialRows: readonly NoteBlockDto[];
  /** inside another screen (the agenda's daily note): no scroll room of its own */
  embedded?: boolean;
  mode?: PageMode;
}

/** A row as an editor block; null for rows this editor cannot show (unreadable, or of a type it lacks). */
export function parseRow(row: NoteBlockDto): SyncBlock | null {
  try {
    const parsed: unknown = JSON.parse(row.content);
    if (!schemaKnows(parsed)) return null;
    return { ...(parsed as SyncBlock), id: row.uuid };
  } catch {
    return null;
  }
}

const DEFAULT_PASTE_TYPES = ["vscode-editor-data", "blocknote/html", "Files"];

function inCodeBlock(editor: NotesEditorInstance): boolean {
  try {
    return editor.getTextCursorPosition().block.type === "codeBlock";
  } catch {
    return false;
  }
}

/** The nearest ancestor that scrolls, whose height sets the room below the last line. */
function scrollParent(el: HTMLElement): HTMLElement | null {
  for (let node = el.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === "auto" || overflowY === "scroll") return node;
  }
  return null;
}

export default function NotesEditor({ client, pageUuid, initialRows, embedded = false, mode = "edit" }: NotesEditorProps) {
  const { pages } = useNotePages();
  const { dark } = useTheme();
  const [notice, setNotice] = useState<string | null>(null);
  const [moving, setMoving] = useState<NotesBlock | null>(null);
  const container = useRef<HTMLDivElement>(null);

  // rows the editor cannot show stay out of the document and out of the sync
  const [start] = useState(() => {
    const shown: { row: NoteBlockDto; block: SyncBlock }[] = [];
    for (const row of initialRows) {
      const block = parseRow(row);
      if (block) shown.push({ row, block });
    }
    return shown;
  });

  const editor = useCreateBlockNote(
    {
      schema: notesSchema,
      initialContent: start.length > 0 ? (start.map((s) => s.block) as never) : undefined,
      tables: { headers: false },
      uploadFile: async (file: File) => {
        try {
          return await uploadImage(client, pageUuid, file);
        } catch (error) {
          setNotice(error instanceof Error ? error.message : String(error));
          throw error;
        }
      },
      resolveFileUrl: (url: string) => resolveAttachmentUrl(client, url),
      pasteHandler: ({ event, editor: target, defaultPasteHandler }) => {
        const types = [...(event.clipboardData?.types ?? [])];
        if (types.some((t) => DEFAULT_PASTE_TYPES.includes(t)) || inCodeBlock(target)) return defaultPasteHandler();
        const text = event.clipboardData?.getData("text/plain") ?? "";
        if (text !== "" && looksLikeWikiMarkdown(text)) {
          target.pasteMarkdown(convertWikiMarkdown(text));
          return true;
        }
        return defaultPasteHandler();
      },
    },
    [],
  );

  const [adapter] = useState(() => new BlockNoteSyncEditor(editor));
  const [sync] = useState(
    () =>
      new NoteBlockSync({
        client,
        pageUuid,
        editor: adapter,
        initialRows: start.map((s) => s.row),
        parseRow,
        report: (error, source) => reportClientError(error, { source }),
      }),
  );

  useEffect(() => {
    adapter.alive = true;
    const offChange = editor.onChange(() => sync.noteChange());
    const offClient = client.subscribe(() => void sync.refresh());
    const unload = () => void sync.flushNow();
    window.addEventListener("beforeunload", unload);
    window.addEventListener("pagehide", unload);
    return () => {
      offChange();
      offClient();
      window.removeEventListener("beforeunload", unload);
      window.removeEventListener("pagehide", unload);
      // the document as it stands goes to the flush, which outlives the view
      adapter.blocks();
      adapter.alive = false;
      void sync.flushNow();
    };
  }, [adapter, client, editor, sync]);

  useEffect(() => {
    if (notice === null) return;
    const timer = setTimeout(() => setNotice(null), 5000);
    return () => clearTimeout(timer);
  }, [notice]);

  // the room below the last line: it can be scrolled up near the column's
  // top. Set as the editing surface's own padding, not as an inherited
  // value: a value every block inherits makes the browser restyle each of a
  // long page's blocks when it changes. The column is found in a frame, when
  // the styles read are the ones the frame computes anyway, and the padding
  // is set from the observer, after the frame's layout.
  useEffect(() => {
    const box = container.current;
    if (embedded || !box) return;
    const editable = box.querySelector<HTMLElement>(".bn-editor");
    if (!editable) return;
    let column: HTMLElement = box;
    const observer = new ResizeObserver(() => {
      editable.style.paddingBottom = `${Math.max(0, column.clientHeight - 80)}px`;
    });
    const frame = requestAnimationFrame(() => {
      column = scrollParent(box) ?? box;
      observer.observe(column);
    });
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      editable.style.removeProperty("padding-bottom");
    };
  }, [embedded]);

  const folds = useFolds(editor, pageUuid);
  const host = useMemo(() => ({ client, pageUuid, mode }), [client, pageUuid, mode]);

  async function moveBlock(chosen: NotesBlock, target: NotePageDto) {
    setMoving(null);
    // the block as it is now, not as it was when its menu opened
    const block = editor.getBlock(chosen.id) ?? chosen;
    try {
      const rows = await client.listNoteBlocks(target.uuid);
      const top = (Array.isArray(rows) ? rows : []).reduce((max, r) => Math.max(max, r.position), 0);
      await client.addNoteBlock(crypto.randomUUID(), target.uuid, block.type, blockContentJson(block), blockPlainText(block), top + 1000);
    } catch (error) {
      // the block stays where it was: nothing is lost when the copy could not be made
      reportClientError(error, { source: "notes.move" });
      return;
    }
    if (!editor.getBlock(block.id)) return;
    if (editor.document.length <= 1) editor.insertBlocks([{ type: "paragraph" }], block.id, "before");
    editor.removeBlocks([block.id]);
  }

  return (
    <WidgetHostContext.Provider value={host}>
      <div ref={container} className={`notes-editor${embedded ? " notes-editor-embedded" : ""}`} data-mode={mode}>
        <style>{folds.css}</style>
        {notice !== null && (
          <div role="alert" className="notes-editor-notice">
            {notice}
          </div>
        )}
        <BlockNoteView editor={editor} theme={dark ? "dark" : "light"} editable={mode !== "view"} formattingToolbar={false} slashMenu={false} sideMenu={false}>
          <EditorMenus editor={editor} pages={pages} pageUuid={pageUuid} onMoveBlock={setMoving} />
        </BlockNoteView>
        <FoldGutter container={container} headings={folds.headings} toggle={folds.toggle} version={folds.blocks} />
      </div>
      {moving && <MoveBlockDialog pages={pages} currentUuid={pageUuid} onChoose={(page) => void moveBlock(moving, page)} onClose={() => setMoving(null)} />}
    </WidgetHostContext.Provider>
  );
}
