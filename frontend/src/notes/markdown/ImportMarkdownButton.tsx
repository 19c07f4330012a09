import { FileUp } from "lucide-react";
import { useRef, useState } from "react";
import type { CalyraClient } from "../../client/client";
import { alertBox } from "../../services/dialogs";
import { IconButton } from "../IconButton";
import { TEXTS } from "../texts";
import { importMarkdownFile } from "./load";

const IMPORT_FAILED = "Couldn't import: ";

/** Imports each chosen file as a new root page, in turn, and opens the last one made. */
export async function importFiles(client: CalyraClient, files: readonly File[], open: (uuid: string) => void, alert: (message: string) => unknown) {
  const failed: string[] = [];
  let last: string | null = null;
  for (const file of files) {
    try {
      last = await importMarkdownFile(client, null, file);
    } catch {
      failed.push(file.name);
    }
  }
  if (last !== null) open(last);
  if (failed.length > 0) await alert(`${IMPORT_FAILED}${failed.join(", ")}`);
}

/** The sidebar's "Import Markdown" button and its hidden file chooser. */
export function ImportMarkdownButton({ client, onOpen }: { client: CalyraClient; onOpen: (uuid: string) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const [running, setRunning] = useState(false);
  return (
    <>
      <IconButton icon={FileUp} label={TEXTS.importMarkdown} tooltip={TEXTS.importTooltip} disabled={running} onClick={() => input.current?.click()} />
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
          setRunning(true);
          void importFiles(client, files, onOpen, alertBox).finally(() => {
            chooser.value = "";
            setRunning(false);
          });
        }}
      />
    </>
  );
}
