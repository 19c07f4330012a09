import { Suspense, useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";
import type { NoteBlockDto, NotePageDto } from "../client/types";
import { NotesEditor } from "./editor";
import type { PageMode } from "./texts";

/**
 * Where a plain page's editor lives: it waits for the page's blocks (a
 * failed load counts as none) and then mounts the editor with them. Mounted
 * once per page uuid, so the editor built here starts afresh for every page.
 */
export function EditorSlot({ client, page, mode }: { client: CalyraClient; page: NotePageDto; mode: PageMode }) {
  const [blocks, setBlocks] = useState<NoteBlockDto[] | null>(null);
  useEffect(() => {
    let active = true;
    client.listNoteBlocks(page.uuid).then(
      (list) => active && setBlocks(Array.isArray(list) ? list : []),
      () => active && setBlocks([]),
    );
    return () => {
      active = false;
    };
  }, [client, page.uuid]);
  if (blocks === null) return null;
  return (
    <div data-editor-slot={page.uuid} data-mode={mode} className="-mx-6 max-sm:-mx-4">
      <Suspense fallback={null}>
        <NotesEditor client={client} pageUuid={page.uuid} initialRows={blocks} mode={mode} />
      </Suspense>
    </div>
  );
}
