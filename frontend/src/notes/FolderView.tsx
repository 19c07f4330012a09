import { Database, FilePlus, FolderPlus } from "lucide-react";
import type { NotePageDto, NotePageKind } from "../client/types";
import { PageIcon } from "./PageIcon";
import { pageTitle, TEXTS } from "./texts";

const buttonClass =
  "inline-flex items-center gap-1.5 rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

/** A folder's body: buttons that make children, then its direct children (a folder with its item count). */
export function FolderView({
  children,
  countOf,
  allowDatabase,
  onCreate,
  onOpen,
}: {
  children: readonly NotePageDto[];
  countOf: (uuid: string) => number;
  allowDatabase: boolean;
  onCreate: (kind: NotePageKind) => void;
  onOpen: (uuid: string) => void;
}) {
  return (
    <div className="space-y-4">
      <div className="flex flex-wrap gap-2">
        <button type="button" className={buttonClass} onClick={() => onCreate("page")}>
          <FilePlus aria-hidden className="size-4" />
          {TEXTS.newPage}
        </button>
        <button type="button" className={buttonClass} onClick={() => onCreate("folder")}>
          <FolderPlus aria-hidden className="size-4" />
          {TEXTS.newFolder}
        </button>
        {allowDatabase && (
          <button type="button" className={buttonClass} onClick={() => onCreate("database")}>
            <Database aria-hidden className="size-4" />
            {TEXTS.newDatabase}
          </button>
        )}
      </div>
      {children.length === 0 ? (
        <p className="text-sm text-muted-foreground">{TEXTS.folderEmpty}</p>
      ) : (
        <ul aria-label={TEXTS.folderChildren} className="divide-y rounded-lg border">
          {children.map((child) => (
            <li key={child.uuid}>
              <button
                type="button"
                className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
                onClick={() => onOpen(child.uuid)}
              >
                <PageIcon page={child} />
                <span className="min-w-0 flex-1 truncate">{pageTitle(child.title)}</span>
                {child.kind === "folder" && <span className="text-xs text-muted-foreground">{TEXTS.itemCount(countOf(child.uuid))}</span>}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
