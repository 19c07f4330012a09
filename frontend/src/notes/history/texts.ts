// The texts of the page history panel, its point-in-time view and the restore.

export const HISTORY_TEXTS = {
  panelTitle: "Page history",
  close: "Close history",
  empty: "No history recorded for this page. (History is never kept for vaulted pages.)",
  viewAt: "View page as of this change",
  untitled: "Untitled",
  loadFailed: "Could not load this page’s history.",
  reconstructing: "Reconstructing…",
  noContent: "This page had no content at that time.",
  restore: "Restore this version",
  restoreConfirm: "Restore",
  cancel: "Cancel",
  backToNow: "Back to now",
  restoreFailed: "Restore failed part-way — the page may be mixed. Check its history and retry.",
  undoNote: " The restore is recorded in history, so it can be undone the same way.",
  banner: (title: string, when: string) => `Viewing “${title}” as of ${when} — read-only`,
  predate: (n: number) => ` · ${n} block(s) predate history and won’t change`,
} as const;
