import { Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import type { CalyraClient } from "../client/client";
import type { NotePageDto, NotePageKind, NotePageTagDto, NoteTagDto } from "../client/types";
import { ConfirmDialog } from "../services/dialogs";
import { FilterButton } from "../services/tags";
import { useNarrow } from "../shell/kit/useNarrow";
import { DatabaseSlot } from "./DatabaseSlot";
import { EditorSlot } from "./EditorSlot";
import { FolderView } from "./FolderView";
import { PageHistoryPanel, PointInTimeView } from "./history";
import { exportPageTree } from "./markdown";
import { PageActionsMenu } from "./PageActionsMenu";
import { PageTagsRow } from "./PageTagsRow";
import { PageTitleField } from "./PageTitleField";
import { readDbSelection, readMode, writeDbSelection, writeMode, type DbSelection } from "./storedState";
import { pageTitle, TEXTS, type PageMode } from "./texts";

// a change call that fails shows nothing of its own: the next refetch shows what holds
const quiet = (call: Promise<unknown>) => void call.catch(() => {});

/** The selected page: its header, its tags and its body by kind. Mounted afresh for each page. */
export function PageView({
  client,
  page,
  pages,
  tags,
  pageTags,
  allowDatabase,
  onCreate,
  onOpen,
  onDeleted,
}: {
  client: CalyraClient;
  page: NotePageDto;
  pages: readonly NotePageDto[];
  tags: readonly NoteTagDto[];
  pageTags: readonly NotePageTagDto[];
  /** false inside a vault */
  allowDatabase: boolean;
  onCreate: (parent: string | null, kind: NotePageKind) => void;
  onOpen: (uuid: string | null) => void;
  /** opens no page before the deletion goes out */
  onDeleted: () => void;
}) {
  const [mode, setMode] = useState<PageMode>(() => readMode(page.uuid));
  const [selection, setSelection] = useState<DbSelection | null>(() => readDbSelection(page.uuid));
  const [deleting, setDeleting] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  // the time the page is shown as of, while the history panel is open
  const [historyAt, setHistoryAt] = useState<string | null>(null);
  const narrow = useNarrow();
  const assigned = useMemo(() => new Set(pageTags.filter((l) => l.pageUuid === page.uuid).map((l) => l.tagUuid)), [pageTags, page.uuid]);
  const children = useMemo(() => pages.filter((p) => p.parentUuid === page.uuid && p.uuid !== page.uuid), [pages, page.uuid]);
  const childCounts = useMemo(() => {
    const counts = new Map<string, number>();
    for (const p of pages) if (p.parentUuid !== null && p.parentUuid !== p.uuid) counts.set(p.parentUuid, (counts.get(p.parentUuid) ?? 0) + 1);
    return counts;
  }, [pages]);

  const plain = page.kind === "page";
  // a narrow window has no room for the panel, and without it no past is shown
  const historyShown = historyOpen && !narrow;
  const at = historyShown && plain ? historyAt : null;
  const closeHistory = () => {
    setHistoryOpen(false);
    setHistoryAt(null);
  };
  return (
    <div className="flex h-full min-h-0">
      <div className="min-w-0 flex-1 overflow-auto">
        <article aria-label={pageTitle(page.title)} className="mx-auto flex w-full max-w-3xl flex-col gap-3 px-6 py-6 max-sm:px-4">
          <header className="flex items-center gap-1">
            <PageTitleField title={page.title} onSave={(title) => quiet(client.setNotePageTitle(page.uuid, title))} />
            <FilterButton />
            <button
              type="button"
              aria-label={TEXTS.deletePage}
              title={TEXTS.deletePage}
              className="inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-destructive focus-visible:outline-2 focus-visible:outline-ring"
              onClick={() => setDeleting(true)}
            >
              <Trash2 aria-hidden className="size-4" />
            </button>
            <PageActionsMenu
              plain={plain}
              mode={mode}
              onMode={(next) => {
                writeMode(page.uuid, next);
                setMode(next);
              }}
              // a failed export goes to the reporting of unhandled failures
              onExport={() => void exportPageTree(client, pages, page.uuid)}
              favorite={page.favorite}
              onFavorite={() => quiet(client.setNotePageFavorite(page.uuid, !page.favorite))}
              history={narrow ? undefined : { open: historyOpen, onToggle: () => (historyOpen ? closeHistory() : setHistoryOpen(true)) }}
            />
          </header>
          <PageTagsRow
            tags={tags}
            assigned={assigned}
            onAssign={(tag) => client.addNotePageTag(page.uuid, tag)}
            onRemove={(tag) => quiet(client.removeNotePageTag(page.uuid, tag))}
            onCreate={(name, color) => client.addNoteTag(name, color)}
          />
          <div className="pt-2">
            {page.kind === "folder" ? (
              <FolderView
                children={children}
                countOf={(uuid) => childCounts.get(uuid) ?? 0}
                allowDatabase={allowDatabase}
                onCreate={(kind) => onCreate(page.uuid, kind)}
                onOpen={onOpen}
              />
            ) : page.kind === "database" ? (
              <DatabaseSlot
                page={page}
                selection={selection}
                onSelect={(next) => {
                  writeDbSelection(page.uuid, next);
                  setSelection(next);
                }}
              />
            ) : at !== null ? (
              <PointInTimeView key={at} client={client} page={page} at={at} onBack={() => setHistoryAt(null)} />
            ) : (
              <EditorSlot client={client} page={page} mode={mode} />
            )}
          </div>
          <ConfirmDialog
            open={deleting}
            title={TEXTS.deletePage}
            message={TEXTS.deleteQuestion(pageTitle(page.title))}
            confirmLabel={TEXTS.delete}
            cancelLabel={TEXTS.cancel}
            onCancel={() => setDeleting(false)}
            onConfirm={() => {
              setDeleting(false);
              onDeleted();
              quiet(client.deleteNotePage(page.uuid));
            }}
          />
        </article>
      </div>
      {historyShown && <PageHistoryPanel client={client} pageUuid={page.uuid} plain={plain} onView={setHistoryAt} onClose={closeHistory} />}
    </div>
  );
}
