/*
 * Removes the list with id 1 from a database that shows no sign of use, and otherwise leaves it in
 * place and still reports success.
 */
#include "calyra_app_shared/local/database.h"

#include <cstdint>
#include <string_view>

#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace {

constexpr std::string_view kDeleteSeededInbox = "DELETE FROM lists WHERE id = ?1";
// Yields 1 if a task, a section or a child list refers to the list, otherwise 0.
constexpr std::string_view kAnythingUnderList =
    "SELECT EXISTS (SELECT 1 FROM tasks WHERE list_id = ?1) OR EXISTS (SELECT 1 FROM sections WHERE list_id = ?1) "
    "OR EXISTS (SELECT 1 FROM lists WHERE parent_id = ?1)";
constexpr std::int64_t kSeededInboxId = 1;

}  // namespace

calyra_core::CoreResult<void> drop_seeded_inbox(const calyra_core::sql::Connection& conn) {
  LET(cursor, calyra_core::sync::get_last_server_seq(conn));
  // The delete is reached only with a cursor of 0, no pending ops and nothing under the list;
  // failing one check is a normal, successful end.
  if (cursor != 0) return {};
  LET(pending, calyra_core::sync::pending_ops(conn));
  if (!pending.empty()) return {};
  LET(in_use, conn.query_row<std::int64_t>(kAnythingUnderList, {kSeededInboxId}));
  if (in_use) return {};
  TRY(conn.execute(kDeleteSeededInbox, {kSeededInboxId}));
  return {};
}

}  // namespace calyra_app_shared::local
