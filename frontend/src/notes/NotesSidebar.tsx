import { Database, FilePlus, FolderPlus, Search } from "lucide-react";
import type { ReactNode } from "react";
import type { NotePageKind } from "../client/types";
import { DocsLink } from "../client/links";
import { IconButton } from "./IconButton";
import { PageTree, type PageNode, type TreeControls } from "./PageTree";
import { DOCS_SLUG, TEXTS } from "./texts";

/** The sidebar's header: the heading and the search, import and new-page buttons. */
function SidebarHeader({
  shortcut,
  onSearch,
  onCreate,
  importButton,
}: {
  shortcut: string;
  onSearch: () => void;
  onCreate: (kind: NotePageKind) => void;
  importButton: ReactNode;
}) {
  return (
    <div className="flex items-center gap-0.5 px-2 pt-2 pb-1">
      <h2 data-tour="notes-tree" className="min-w-0 flex-1 truncate px-2 text-sm font-semibold">
        {TEXTS.moduleTitle}
      </h2>
      <IconButton icon={Search} label={TEXTS.searchNotes} tooltip={TEXTS.searchTooltip(shortcut)} onClick={onSearch} />
      {importButton}
      <IconButton icon={FolderPlus} label={TEXTS.newFolder} onClick={() => onCreate("folder")} />
      <IconButton icon={Database} label={TEXTS.newDatabase} onClick={() => onCreate("database")} />
      <IconButton icon={FilePlus} label={TEXTS.newPage} onClick={() => onCreate("page")} />
    </div>
  );
}

const heading = "px-2 pt-2 pb-0.5 text-xs font-semibold uppercase tracking-wide text-muted-foreground";

/** The notes sidebar: header, favorites, the page tree, then the vault and tag sections. */
export function NotesSidebar({
  shortcut,
  onSearch,
  onCreate,
  importButton,
  favorites,
  tree,
  controls,
  filtered,
  hasPages,
  vaultSection,
  tagsSection,
}: {
  shortcut: string;
  onSearch: () => void;
  onCreate: (kind: NotePageKind) => void;
  importButton: ReactNode;
  /** empty hides the headings */
  favorites: readonly PageNode[];
  tree: readonly PageNode[];
  controls: TreeControls;
  filtered: boolean;
  hasPages: boolean;
  vaultSection: ReactNode;
  tagsSection: ReactNode;
}) {
  const withFavorites = favorites.length > 0;
  return (
    <nav aria-label={TEXTS.moduleTitle} className="flex flex-col pb-3">
      <SidebarHeader shortcut={shortcut} onSearch={onSearch} onCreate={onCreate} importButton={importButton} />
      <div className="px-2">
        {withFavorites && (
          <>
            <h3 className={heading}>{TEXTS.favorites}</h3>
            <PageTree nodes={favorites} controls={controls} label={TEXTS.favorites} />
            <h3 className={heading}>{TEXTS.pages}</h3>
          </>
        )}
        {tree.length > 0 ? (
          <PageTree nodes={tree} controls={controls} label={TEXTS.treeLabel} />
        ) : filtered && hasPages ? (
          <p className="px-2 py-1 text-sm text-muted-foreground">{TEXTS.noPagesForTag}</p>
        ) : !hasPages ? (
          <p className="px-2 py-1 text-sm text-muted-foreground">
            {TEXTS.noPagesYet}
            <DocsLink slug={DOCS_SLUG} className="text-primary hover:underline" />
          </p>
        ) : null}
      </div>
      {vaultSection}
      {tagsSection}
    </nav>
  );
}
