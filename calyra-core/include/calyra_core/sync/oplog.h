// The operation log (sync_log): every local change recorded as one operation,
// the queue the sync engine pushes to the server in log order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::sync {

// One unsynced log row, as the push sends it.
struct SyncLogEntry {
  std::int64_t id;
  std::string entity_type;
  std::string entity_uuid;
  std::string operation;  // "create", "update" or "delete"
  std::optional<std::string> field;
  std::optional<std::string> value;  // JSON text
  std::string timestamp;
};

// Records one local operation: takes the next operation timestamp
// (util::now_ts), appends the log row, stamps the entity's row with that
// timestamp as its updated_at (whether the row is live or deleted; a missing
// row is fine; a task's delete leaves it, and a task's or saved page's
// create also takes it as created_at, as the devices that apply them store
// them) and writes the history row with its scope (none for vault and
// vault-blob operations). All in one savepoint inside the caller's
// transaction when there is one, else in a transaction of its own that takes
// the write lock first: on any error nothing is queued, stamped or recorded.
// A failure of the log insert or the stamp is CoreError::Sqlite; one of the
// clock or the history writer is CoreError::InvalidArg with the engine's
// text, unless the database itself failed (busy, locked, full, I/O, out of
// memory), which stays CoreError::Sqlite (is_transient()).
//
// `timestamp`, when given, is the one next_op_timestamp returned for this
// operation, so that rows the change wrote before recording it (a cascade's
// children, a move's subtree) carry exactly the operation's time. When
// another operation was logged since it was read (the vault hook records
// the blobs a delete takes along first), it is no longer later than the
// log's last one and the clock's next time is taken instead, so the log's
// timestamps keep increasing.
CoreResult<void> record_local_op(const sql::Connection& conn, std::string_view entity_type,
                                 std::string_view entity_uuid, std::string_view operation,
                                 std::optional<std::string_view> field, std::optional<std::string_view> value,
                                 std::optional<std::string_view> timestamp = std::nullopt);

// The timestamp the next recorded operation takes (util::now_ts: the current
// UTC time "YYYY-MM-DD HH:MM:SS.SSS", or 1 ms past the last logged one when
// that is later). A change that writes rows before it records its operation
// reads it first, writes them with it and hands it to record_local_op.
// Failures as record_local_op's clock.
CoreResult<std::string> next_op_timestamp(const sql::Connection& conn);

// record_local_op without a savepoint of its own, for a caller that records
// many operations in one transaction it rolls back whole on any error (a
// batch of thousands, where a savepoint each costs more than the rows it
// guards). Outside a transaction it fails, changing nothing.
CoreResult<void> record_local_op_in_transaction(const sql::Connection& conn, std::string_view entity_type,
                                                std::string_view entity_uuid, std::string_view operation,
                                                std::optional<std::string_view> field,
                                                std::optional<std::string_view> value,
                                                std::optional<std::string_view> timestamp = std::nullopt);

// Every unsynced log row, in log order.
CoreResult<std::vector<SyncLogEntry>> pending_ops(const sql::Connection& conn);

// Marks the given log rows synced, all or none, in a transaction of its own
// (so it fails when the caller already holds one). Ids of no row are ignored.
CoreResult<void> mark_ops_synced(const sql::Connection& conn, std::span<const std::int64_t> ids);

// Takes the plaintext of the entities `uuids` out of the log, for entities
// that now travel only as sealed vault blobs: their unsent operations are
// dropped (the blobs carry their state instead) and the sent ones keep their
// row, for the log's order, with the value emptied. Vault and vault-blob
// operations, which hold no plaintext, are left alone. Opens no transaction:
// the caller's move into the vault holds one.
CoreResult<void> withdraw_plaintext_ops(const sql::Connection& conn, std::span<const std::string> uuids);

}  // namespace calyra_core::sync
