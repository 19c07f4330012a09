/*
 * Checks whether a uuid still belongs to a live entity row, and moves a row from one uuid to
 * another. The two functions share no state and neither calls the other. Each runs one statement
 * on the caller's connection and returns a database error as its result, so grouping several calls
 * in a transaction is up to the caller.
 */
#include "calyra_sync_engine/vault/rekey.h"

#include <string>

#include "calyra_core/history.h"

namespace calyra_sync_engine::vault {

namespace sql = calyra_core::sql;

// Every branch reuses ?1, so one bound uuid serves all fourteen tables. A row with deleted_at set
// does not count.
constexpr std::string_view kLiveRowExists =
    "SELECT 1 WHERE EXISTS (SELECT 1 FROM tasks WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM sections WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM lists WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM saved_pages WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM reading_lists WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM events WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM calendars WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM project_links WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM project_items WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM projects WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM note_page_tags WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM note_attachments WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM note_blocks WHERE uuid = ?1 AND deleted_at IS NULL UNION ALL "
    "SELECT 1 FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL)";

// Asked once for every blob of a vault whenever one of its members is
// deleted: the fourteen-table text is compiled once, not once per blob.
calyra_core::CoreResult<bool> live_row_exists(const sql::Connection& conn, std::string_view uuid) {
  auto stmt = conn.prepare_cached(kLiveRowExists);
  if (!stmt) return calyra::unexpected(stmt.error());
  if (auto bound = (*stmt)->bind({std::string(uuid)}); !bound) return calyra::unexpected(bound.error());
  auto found = (*stmt)->step();
  if (!found) return calyra::unexpected(found.error());
  // The query yields one row or none, so whether the step found a row is the answer.
  return *found;
}

// The row keeps its id, so references by id still hold. Deleted rows are renamed too, as the
// update does not test deleted_at.
calyra_core::CoreResult<void> rewrite_entity_uuid(const sql::Connection& conn, std::string_view entity_type,
                                                  std::string_view old_uuid, std::string_view new_uuid) {
  const auto table = calyra_core::history::table_for_entity_type(entity_type);
  // A type the map lacks is a success that changes nothing.
  if (!table) return {};
  // The table name comes from the fixed map above, never from the caller.
  const std::string statement = "UPDATE " + std::string(*table) + " SET uuid = ?1 WHERE uuid = ?2";
  auto changed = conn.execute(statement, {std::string(new_uuid), std::string(old_uuid)});
  // The count is not looked at: when no row carries old_uuid, the call still succeeds.
  if (!changed) return calyra::unexpected(changed.error());
  return {};
}

}  // namespace calyra_sync_engine::vault
