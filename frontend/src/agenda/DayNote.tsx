import { Plus } from "lucide-react";
import { Suspense, useEffect, useMemo, useState } from "react";
import type { CalyraClient } from "../client/client";
import type { NoteBlockDto, NotePageDto } from "../client/types";
import { NotesEditor } from "../notes/editor";
import { NotePagesContext } from "../notes/notePagesContext";
import type { DayNoteStatus } from "./useDayNote";
import { TEXTS } from "./texts";

/** The ready note's editor: its blocks read once (a failed read counts as none), nothing shown until then. */
function DayNoteEditor({ client, pageUuid }: { client: CalyraClient; pageUuid: string }) {
  const [blocks, setBlocks] = useState<NoteBlockDto[] | null>(null);
  useEffect(() => {
    let active = true;
    client.listNoteBlocks(pageUuid).then(
      (list) => active && setBlocks(Array.isArray(list) ? list : []),
      () => active && setBlocks([]),
    );
    return () => {
      active = false;
    };
  }, [client, pageUuid]);
  if (blocks === null) return null;
  return (
    <div data-day-note={pageUuid} className="min-h-24 rounded-md border">
      <Suspense fallback={null}>
        <NotesEditor client={client} pageUuid={pageUuid} initialRows={blocks} embedded />
      </Suspense>
    </div>
  );
}

/** The day's note in the notes editor, or the button that makes it. */
export function DayNote({
  client,
  status,
  pages,
  onCreate,
  onOpenPage,
}: {
  client: CalyraClient;
  status: DayNoteStatus;
  pages: readonly NotePageDto[];
  onCreate: () => void;
  onOpenPage: (uuid: string | null) => void;
}) {
  const context = useMemo(() => ({ pages, openPage: onOpenPage }), [pages, onOpenPage]);
  if (status.kind === "loading") return null;
  if (status.kind === "absent")
    return (
      <button
        type="button"
        onClick={onCreate}
        className="flex w-full items-center justify-center gap-2 rounded-md border border-dashed px-3 py-4 text-sm text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
      >
        <Plus aria-hidden className="size-4" />
        {TEXTS.addNotes}
      </button>
    );
  return (
    <NotePagesContext.Provider value={context}>
      <DayNoteEditor key={status.pageUuid} client={client} pageUuid={status.pageUuid} />
    </NotePagesContext.Provider>
  );
}
