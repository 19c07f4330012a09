// Texts the history lists show.
export const ENTITY_HISTORY_EMPTY = "No history yet.";
export const LOAD_MORE = "Load more";
