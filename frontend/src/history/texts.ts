// Texts of the History screen.
export const HISTORY_TITLE = "History";
export const HISTORY_SUBTITLE = "Every recorded change across the suite, newest first.";
export const HISTORY_EMPTY = "Nothing recorded yet — changes appear here as you work.";
export const LOAD_OLDER = "Load older changes";
export const APPS_GROUP = "Apps";
export const SHOW_ALL = "Show all";
export const SOURCE_GROUP = "Source";
export const TODAY = "Today";
export const YESTERDAY = "Yesterday";
