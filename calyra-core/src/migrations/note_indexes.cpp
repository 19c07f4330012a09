#include "migrations/note_indexes.h"

#include <fmt/format.h>

namespace calyra_core::db::migrations {
namespace {

// FTS5 keeps one row per indexed document in its <index>_docsize table (the
// index's columnsize option is on), so an index that misses rows of its
// table, the state that makes the triggers' 'delete' commands fail, has a
// different count there. Counting reads the narrowest index of each table,
// a few tens of milliseconds for hundreds of thousands of blocks, where a
// full FTS5 'integrity-check' re-tokenises every text and takes seconds.
constexpr std::string_view kNeedRebuild = R"sql(
SELECT NOT EXISTS (SELECT 1 FROM sync_state WHERE key = ?1)
    OR (SELECT count(*) FROM note_pages) <> (SELECT count(*) FROM note_page_fts_docsize)
    OR (SELECT count(*) FROM note_blocks) <> (SELECT count(*) FROM note_block_fts_docsize)
)sql";

constexpr std::string_view kRebuild = R"sql(
INSERT INTO note_page_fts(note_page_fts) VALUES ('rebuild');
INSERT INTO note_block_fts(note_block_fts) VALUES ('rebuild');
)sql";

}  // namespace

std::string mark_note_indexes_rebuilt_sql() {
  return fmt::format("INSERT OR REPLACE INTO sync_state (key, value) VALUES ('{}', '1');\n", kNoteIndexesRebuiltKey);
}

CoreResult<bool> note_indexes_need_rebuild(const sql::Connection& conn) {
  return conn.query_row<bool>(kNeedRebuild, {kNoteIndexesRebuiltKey});
}

CoreResult<void> rebuild_note_indexes(const sql::Connection& conn) {
  if (auto r = conn.execute_batch(kRebuild); !r) return fail(r.error());
  if (auto r = conn.execute_batch(mark_note_indexes_rebuilt_sql()); !r) return fail(r.error());
  return {};
}

}  // namespace calyra_core::db::migrations
