// The two note search indexes, note_page_fts and note_block_fts, and the mark
// that says they hold every row of their tables.
//
// An older program created them without indexing the rows already present.
// The update and delete triggers then send FTS5 'delete' commands for rows it
// never indexed, which it reports as a malformed database: such notes can be
// neither renamed nor edited, nor found. Opening a database rebuilds both
// indexes once, and again whenever one no longer matches its table.
#pragma once

#include <string>
#include <string_view>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::db::migrations {

// The sync_state key present once both note indexes have been rebuilt from
// their tables. A row of a key-value table, so that neither the schema nor
// user_version differs from what other programs expect.
inline constexpr std::string_view kNoteIndexesRebuiltKey = "note_fts_rebuilt";

// The statement that sets the mark, for a migration text that has just
// indexed the rows already present.
std::string mark_note_indexes_rebuilt_sql();

// Whether the note indexes must be rebuilt: the mark is missing, or an index
// does not hold exactly one entry per row of its table. Only reads, and needs
// the schema at the latest version.
CoreResult<bool> note_indexes_need_rebuild(const sql::Connection& conn);

// Rebuilds both note indexes from their tables and sets the mark. Runs inside
// the caller's transaction.
CoreResult<void> rebuild_note_indexes(const sql::Connection& conn);

}  // namespace calyra_core::db::migrations
