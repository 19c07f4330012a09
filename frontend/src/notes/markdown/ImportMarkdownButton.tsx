import { FileUp } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { CalyraClient } from "../../client/client";
import { alertBox } from "../../services/dialogs";
import { IconButton } from "../IconButton";
import { TEXTS } from "../texts";
import type { ImportProgress } from "./importFile";
import { importMarkdownFile } from "./load";
import { removeUnfinishedImports } from "./unfinished";

const IMPORT_FAILED = "Couldn't import: ";

export interface ImportRun {
  signal?: AbortSignal;
  onProgress?: (fileName: string, progress: ImportProgress) => void;
  /** The files are all read and written: called before the last page opens and any notice shows. */
  onDone?: () => void;
}

const named = (error: unknown, name: string) => error instanceof Error && error.name === name;

/**
 * Imports each chosen file as a new root page, in turn, and opens the last
 * one made. A cancel ends the run (the file under way leaves nothing); a
 * file too large is named with its reason, other failures by name.
 */
export async function importFiles(
  client: CalyraClient,
  files: readonly File[],
  open: (uuid: string) => void,
  alert: (message: string) => unknown,
  run: ImportRun = {},
) {
  const failed: string[] = [];
  const refused: string[] = [];
  let last: string | null = null;
  for (const file of files) {
    try {
      last = await importMarkdownFile(client, null, file, { signal: run.signal, onProgress: (progress) => run.onProgress?.(file.name, progress) });
    } catch (error) {
      if (named(error, "ImportCancelledError")) break;
      if (named(error, "ImportRefusedError")) refused.push((error as Error).message);
      else failed.push(file.name);
    }
  }
  run.onDone?.();
  if (last !== null) open(last);
  const notices = [...refused, ...(failed.length > 0 ? [`${IMPORT_FAILED}${failed.join(", ")}`] : [])];
  if (notices.length > 0) await alert(notices.join("\n"));
}

function progressText(fileName: string, progress: ImportProgress | null): string {
  if (progress?.phase === "writing") return TEXTS.importWriting(progress.done, progress.total);
  return TEXTS.importReading(fileName);
}

/** The sidebar's "Import Markdown" button, its hidden file chooser, and the line that shows a running import with its cancel button. */
export function ImportMarkdownButton({ client, onOpen }: { client: CalyraClient; onOpen: (uuid: string) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const [running, setRunning] = useState<AbortController | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  useEffect(() => {
    void removeUnfinishedImports(client);
  }, [client]);
  return (
    <>
      <IconButton icon={FileUp} label={TEXTS.importMarkdown} tooltip={TEXTS.importTooltip} disabled={running !== null} onClick={() => input.current?.click()} />
      <input
        ref={input}
        type="file"
        accept=".md,.markdown,text/markdown"
        multiple
        hidden
        aria-hidden
        tabIndex={-1}
        data-testid="import-markdown-input"
        onChange={(event) => {
          const chooser = event.currentTarget;
          const files = [...(chooser.files ?? [])];
          if (files.length === 0) return;
          const controller = new AbortController();
          setRunning(controller);
          setStatus(TEXTS.importReading(files[0].name));
          const onProgress = (fileName: string, progress: ImportProgress) => {
            if (!controller.signal.aborted) setStatus(progressText(fileName, progress));
          };
          // the line goes with the import, before the page it made opens:
          // the editor's start on that page is no part of the import
          const done = () => {
            chooser.value = "";
            setRunning(null);
            setStatus(null);
          };
          void importFiles(client, files, onOpen, alertBox, { signal: controller.signal, onProgress, onDone: done }).finally(done);
        }}
      />
      {running &&
        status !== null &&
        // on the page itself: the sidebar that holds the button is a closed drawer on a narrow screen
        createPortal(
        <div
          role="status"
          data-testid="import-markdown-status"
          className="fixed bottom-20 left-4 z-50 md:bottom-4 flex max-w-[calc(100vw-2rem)] items-center gap-3 rounded-md border border-border bg-popover px-3 py-2 text-sm text-popover-foreground shadow-md"
        >
          <span className="min-w-0 truncate tabular-nums">{running.signal.aborted ? TEXTS.importCancelling : status}</span>
          <button
            type="button"
            disabled={running.signal.aborted}
            className="shrink-0 rounded-md border border-border px-2 py-0.5 text-xs hover:bg-accent disabled:opacity-50"
            onClick={() => {
              running.abort();
              setStatus(TEXTS.importCancelling);
            }}
          >
            {TEXTS.importCancel}
          </button>
        </div>,
          document.body,
        )}
    </>
  );
}
