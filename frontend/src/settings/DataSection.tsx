import { useState } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { importLine } from "./logic";
import { noteClass, Section, smallButtonClass } from "./parts";
import * as T from "./texts";

type Line = { text: string; failed: boolean } | null;

/** Export and import of the whole account; the native side asks where to save and what to read. */
export function DataSection({ client }: { client: CalyraClient }) {
  const [running, setRunning] = useState<"export" | "import" | null>(null);
  const [line, setLine] = useState<Line>(null);

  const start = async (which: "export" | "import") => {
    if (running) return;
    setRunning(which);
    setLine(null);
    try {
      if (which === "export") {
        await client.exportAccountData();
      } else {
        const result = await client.importAccountDataFromDialog();
        if (result) setLine({ text: importLine(result), failed: false });
      }
    } catch (failure) {
      setLine({ text: errorText(failure), failed: true });
    } finally {
      setRunning(null);
    }
  };

  return (
    <Section title={T.YOUR_DATA}>
      <div className="flex items-start justify-between gap-3">
        <p className={noteClass}>{T.EXPORT_TEXT}</p>
        <button type="button" disabled={running !== null} className={`${smallButtonClass} shrink-0`} onClick={() => void start("export")}>
          {running === "export" ? T.EXPORTING : T.EXPORT}
        </button>
      </div>
      <div className="flex items-start justify-between gap-3">
        <p className={noteClass}>{T.IMPORT_TEXT}</p>
        <button type="button" disabled={running !== null} className={`${smallButtonClass} shrink-0`} onClick={() => void start("import")}>
          {running === "import" ? T.IMPORTING : T.IMPORT}
        </button>
      </div>
      {line && (
        <p role="status" className={`text-sm break-words ${line.failed ? "text-destructive" : ""}`}>
          {line.text}
        </p>
      )}
    </Section>
  );
}
