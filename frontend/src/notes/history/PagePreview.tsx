// The read-only editor that shows a page as it was. Loaded with the editor's
// own asset (BlockNote and Mantine), on first use.
import "@blocknote/mantine/style.css";
import "../editor/editor.css";
import { BlockNoteView } from "@blocknote/mantine";
import { useCreateBlockNote } from "@blocknote/react";
import { useMemo, useState } from "react";
import type { CalyraClient } from "../../client/client";
import { useTheme } from "../../shell/theme/useTheme";
import { parseRow } from "../editor/NotesEditor";
import { notesSchema } from "../editor/schema";
import { WidgetHostContext } from "../editor/WidgetHostContext";
import type { BlockState } from "./reconstruct";

export interface PagePreviewProps {
  client: CalyraClient;
  pageUuid: string;
  blocks: readonly { uuid: string; state: BlockState }[];
}

/** The blocks in page order; their content is read once, so the owner mounts a new preview for other blocks. */
export default function PagePreview({ client, pageUuid, blocks }: PagePreviewProps) {
  const { dark } = useTheme();
  const [content] = useState(() =>
    [...blocks]
      .sort((a, b) => a.state.position - b.state.position || (a.uuid < b.uuid ? -1 : a.uuid > b.uuid ? 1 : 0))
      .flatMap(({ uuid, state }) => {
        const row = { uuid, pageUuid, blockType: state.blockType, content: state.content, plainText: state.plainText, position: state.position, updatedAt: "" };
        const block = parseRow(row);
        return block ? [block] : [];
      }),
  );
  const editor = useCreateBlockNote({ schema: notesSchema, initialContent: content.length > 0 ? (content as never) : undefined, tables: { headers: false } }, []);
  // widgets show their results, as in view mode: nothing here is edited
  const host = useMemo(() => ({ client, pageUuid, mode: "view" as const }), [client, pageUuid]);
  return (
    <WidgetHostContext.Provider value={host}>
      <div className="notes-editor notes-history-preview overflow-auto" data-mode="view">
        <BlockNoteView editor={editor} theme={dark ? "dark" : "light"} editable={false} slashMenu={false} sideMenu={false} />
      </div>
    </WidgetHostContext.Provider>
  );
}
