// The notes module's storage keys and the texts it shows, in one place.

export const STORAGE_KEYS = {
  /** The selected page's uuid (with the pane suffix in a second pane). */
  activePage: "qiro_notes_active_page",
  /** Expanded tree nodes, a JSON array of uuids shared by every pane. */
  expanded: "qiro_notes_expanded",
  /** "0" while the sidebar's tag list is collapsed. */
  tagsExpanded: "ui:notes_tags_expanded",
} as const;

/** The stored table or view of a database page. */
export const dbSelectionKey = (pageUuid: string): string => `qiro_notes_db_sel_${pageUuid}`;
/** The stored mode of a page ("view" or "code"; absent for edit). */
export const modeKey = (pageUuid: string): string => `qiro_notes_mode_${pageUuid}`;

export const DOCS_SLUG = "modules/notes";

export const TEXTS = {
  moduleTitle: "Notes",
  untitled: "Untitled",
  treeLabel: "Pages",
  favorites: "Favorites",
  pages: "Pages",
  expand: "Expand",
  collapse: "Collapse",
  searchNotes: "Search notes",
  searchTooltip: (shortcut: string) => `Search (${shortcut})`,
  importMarkdown: "Import Markdown",
  importTooltip: "Import .md file",
  importReading: (fileName: string) => `Reading “${fileName}”…`,
  importWriting: (done: number, total: number) => `Importing ${done.toLocaleString("en-US")} of ${total.toLocaleString("en-US")} blocks…`,
  importCancel: "Cancel import",
  importCancelling: "Cancelling the import…",
  newPage: "New page",
  newFolder: "New folder",
  newDatabase: "New database",
  createFirstPage: "Create your first page",
  noPagesYet: "No pages yet. ",
  noPagesForTag: "No pages carry this tag.",
  databaseInVault: "Databases can't be created inside a vault yet.",
  databaseMoveIntoVault: "Databases can't be moved into a vault yet.",
  titleField: "Page title",
  deletePage: "Delete page",
  cancel: "Cancel",
  delete: "Delete",
  deleteQuestion: (title: string) => `Delete "${title}" and all its sub-pages? This can't be undone.`,
  pageActions: "Page actions",
  pageActionsMode: (mode: string) => `Page actions (${mode} mode)`,
  modeGroup: "Mode",
  showHistory: "Show page history",
  hideHistory: "Hide page history",
  exportMarkdown: "Export as markdown",
  exportTooltip: "Export as markdown (.md, or .zip with sub-pages)",
  addFavorite: "Add to favorites",
  removeFavorite: "Remove from favorites",
  pageTags: "Page tags",
  addTag: "Add tag",
  removeTag: (name: string) => `Remove tag ${name}`,
  folderEmpty: "This folder is empty — create a page or drag pages into it from the sidebar.",
  folderChildren: "Pages in this folder",
  itemCount: (n: number) => `${n} item${n === 1 ? "" : "s"}`,
  tags: "Tags",
  manageTags: "Manage tags",
  close: "Close",
  tagName: "Tag name",
  saveTag: "Save tag",
  saveTooltip: "Save",
  deleteTag: (name: string) => `Delete tag ${name}`,
  setColor: (hex: string) => `Set color ${hex}`,
  noTagsYet: "No tags yet — add one from a page's “Add tag” button.",
  deleteTagQuestion: (name: string, pages: number) =>
    `Delete tag "${name}"?${pages > 0 ? ` It will be removed from ${pages} page${pages === 1 ? "" : "s"}.` : ""}`,
  tagPageCount: (n: number) => `${n} page${n === 1 ? "" : "s"}`,
  searchPlaceholder: "Search notes…",
  noResults: "No results.",
  loading: "Loading…",
} as const;

export const MODES = [
  { value: "view", label: "View", tooltip: "View (read-only)" },
  { value: "edit", label: "Edit", tooltip: "Edit" },
  { value: "code", label: "Code", tooltip: "Code (widget source)" },
] as const;

export type PageMode = (typeof MODES)[number]["value"];

/** The title a page is shown with. */
export const pageTitle = (title: string): string => title || TEXTS.untitled;
