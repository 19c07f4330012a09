// The reading module's storage keys and the texts it shows, in one place.

export const STORAGE_KEYS = {
  /** The shown list's uuid (with the pane suffix in a second pane). */
  activeList: "qiro_reading_active_list",
  showArchived: "ui:reading_show_archived",
  completedExpanded: (listUuid: string) => `ui:reading_completed_expanded:${listUuid}`,
  archivedExpanded: (listUuid: string) => `ui:reading_archived_expanded:${listUuid}`,
} as const;

export const REVEAL_INTENT = "reading:reveal-page";
export const DOCS_SLUG = "modules/reading";
export const EXTENSION_DOCS_SLUG = "guides/chrome-extension";
/** How long a page just marked read stays in the unread section. */
export const RECENT_MS = 3000;
export const COPIED_MS = 1500;

export const TEXTS = {
  moduleTitle: "Reading",
  listsLabel: "Reading lists",
  pagesLabel: "Saved pages",
  noLists: "No lists yet. ",
  newList: "New list…",
  rename: "Rename",
  tags: "Tags…",
  deleteList: "Delete list",
  listMenu: "List actions",
  renameField: "List name",
  deleteListQuestion: (name: string | null) => `Delete “${name ?? "this list"}” and all its saved pages?`,
  counts: (unread: number, total: number) => `${unread} unread · ${total} total`,
  browserExtension: "Browser extension",
  browserExtensionTip: "Install the Qirō Reading extension for Chrome",
  showArchived: "Show archived",
  hideArchived: "Hide archived",
  noList: "Create a reading list to get started.",
  noPages: "No saved pages yet — add a URL below.",
  completed: (n: number) => `Completed (${n})`,
  archived: (n: number) => `Archived (${n})`,
  addUrl: "Add a URL and press Enter…",
  markRead: "Mark read",
  markUnread: "Mark unread",
  offline: "Offline",
  offlineButton: "(Offline)",
  archivePage: "Archive page",
  unarchivePage: "Unarchive page",
  deletePage: "Delete page",
  pageActions: "Page actions",
  pageMenu: "Page actions",
  moveTo: "Move to",
  noOtherLists: "No other lists",
  swipeDelete: "Delete",
  swipeArchive: "Archive",
  swipeRestore: "Restore",
  readOffline: "Read offline",
  moveToList: "Move to list…",
  copyLink: "Copy link",
  archive: "Archive",
  unarchive: "Unarchive",
  delete: "Delete",
  cannotOpen: "Couldn't open this address.",
  offlineFailed: (error: string) => `Couldn't open the offline copy: ${error}`,
  closeReader: "Close reader",
  loading: "Loading",
  retry: "Retry",
} as const;

export const PANEL_TEXTS = {
  title: "Install the Chrome extension",
  close: "Close",
  intro: "Save the page you're on — with a full offline copy — straight to your reading list. Works in Chrome, Edge, Brave, and any Chromium browser.",
  store: "Get it from the Chrome Web Store",
  unpackedHeading: "Prefer an unpacked install?",
  storeNoteStart: "The Web Store version only talks to ",
  storeNoteEnd: ". Running your own Qirō server? Install it unpacked instead.",
  reveal: "Show the extension folder",
  copyPath: "Copy path",
  copied: "Copied",
  docsLabel: "Unpacked install instructions",
  noBundle: "This build has no bundled copy of the extension.",
  revealFailed: (error: string) => `Couldn't open the extension folder: ${error}`,
  done: "Done",
} as const;
