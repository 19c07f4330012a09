// Recording the history feed: the append-only local mirror of the operation
// stream in history_log. Local operations are recorded by
// sync::record_local_op, pulled ones by record_remote_history; the vaults
// remove the plaintext history of what enters a vault with scrub_history.
//
// Each row carries a scope, the container whose activity panel shows it (a
// task's list, a block's page, ...; containers scope to themselves), fixed
// when the row is recorded. Vault and vault-blob operations are never
// recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/error.h"
#include "calyra_core/sql_conn.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::history {

// The values of one history row except its scope, borrowed from the caller.
struct HistoryRecord {
  std::string_view entity_type;
  std::string_view entity_uuid;
  std::string_view operation;
  std::optional<std::string_view> field;
  std::optional<std::string_view> value;
  std::string_view op_timestamp;
  std::string_view origin;  // "local", "remote" or "seed"
  std::optional<std::string_view> device_id;
  std::optional<std::int64_t> server_seq;
};

// Writes one row with its resolved scope; nothing for "vault" and
// "vault_blob". A row whose server sequence number is already recorded is
// skipped, which is success; rows without one are never deduplicated.
EngineResult<void> record_history(SqlConn& conn, const HistoryRecord& record);

// record_history with origin "remote", for a pulled operation.
CoreResult<void> record_remote_history(const sql::Connection& conn, std::string_view entity_type,
                                       std::string_view entity_uuid, std::string_view operation,
                                       std::optional<std::string_view> field,
                                       std::optional<std::string_view> value, std::string_view op_timestamp,
                                       std::optional<std::string_view> device_id,
                                       std::optional<std::int64_t> server_seq);

// The uuid of the container that scopes an operation: the container itself;
// for a child, its container as the current rows say (soft-deleted rows
// included); else what the operation's value names; else nothing.
EngineResult<std::optional<std::string>> history_scope_uuid(SqlConn& conn, std::string_view entity_type,
                                                            std::string_view entity_uuid,
                                                            std::optional<std::string_view> field,
                                                            std::optional<std::string_view> value);

// Deletes every history row of the given entities and every row scoped to
// them (so a container that enters a vault leaves no trace of its former
// members), at most 400 uuids per statement. An empty list runs nothing. A
// failing statement ends the call; earlier ones stay done unless the caller's
// transaction is rolled back.
CoreResult<void> scrub_history(const sql::Connection& conn, std::span<const std::string> uuids);

// The table of each of the 27 entity types ("task" -> "tasks", ...), matched
// exactly; nothing for any other text.
std::optional<std::string_view> table_for_entity_type(std::string_view entity_type);

}  // namespace calyra_core::history
