#include "calyra_core/sync/oplog.h"

#include <fmt/format.h>

#include "calyra_core/history.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/sql_conn.h"
#include "calyra_core/util.h"

namespace calyra_core::sync {

CoreResult<std::string> next_op_timestamp(const sql::Connection& conn) {
  SqlConnAdapter engine(conn);
  auto ts = util::now_ts(engine);
  if (!ts) return fail(CoreError::from_engine_error(ts.error()));
  return std::move(*ts);
}

namespace {

// `given` when it is still ahead of every logged operation, else the
// clock's next one: the log's timestamps keep increasing even when other
// operations were recorded after `given` was read (the vault hook records
// the blobs of the vaulted rows a delete takes along before the delete).
CoreResult<std::string> operation_timestamp(const sql::Connection& conn, std::optional<std::string_view> given) {
  if (!given) return next_op_timestamp(conn);
  // Runs once per local operation: cached, like the log's insert below.
  auto last = conn.prepare_cached("SELECT timestamp FROM sync_log ORDER BY id DESC LIMIT 1");
  if (!last) return fail(last.error());
  auto more = (*last)->step();
  if (!more) return fail(more.error());
  if (*more && !util::older_than((*last)->row().get<std::string>(0), *given)) return next_op_timestamp(conn);
  return std::string(*given);
}

bool is_link(std::string_view entity_type) {
  return entity_type == "note_page_tag" || entity_type == "entity_tag" || entity_type == "project_link";
}

// What the operation's own row takes from its timestamp, as other devices
// store it: the update time, the clock that last-writer-wins compares; a
// task's, saved page's or link's creation time, which their creates carry
// (a link's key is settled by it); none for a task's delete, which leaves
// the task's update time where it was; a link's delete keeps a later update
// time, as a delete applied elsewhere does.
std::optional<std::string> stamp_sql(std::string_view table, std::string_view entity_type,
                                     std::string_view operation) {
  if (entity_type == "task" && operation == "delete") return std::nullopt;
  if (operation == "delete" && is_link(entity_type)) {
    return fmt::format("UPDATE {} SET updated_at = MAX(COALESCE(updated_at, ''), ?1) WHERE uuid = ?2", table);
  }
  const bool creation =
      operation == "create" && (entity_type == "task" || entity_type == "saved_page" || is_link(entity_type));
  return fmt::format("UPDATE {} SET updated_at = ?1{} WHERE uuid = ?2", table, creation ? ", created_at = ?1" : "");
}

// The clock, the log row, the stamp and the history row, in the caller's
// transaction or savepoint.
CoreResult<void> write_local_op(const sql::Connection& conn, std::string_view entity_type,
                                std::string_view entity_uuid, std::string_view operation,
                                std::optional<std::string_view> field, std::optional<std::string_view> value,
                                std::optional<std::string_view> timestamp) {
  SqlConnAdapter engine(conn);

  auto ts = operation_timestamp(conn, timestamp);
  if (!ts) return fail(ts.error());

  if (auto r = conn.execute_cached(
          "INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          {entity_type, entity_uuid, operation, field, value, *ts});
      !r) {
    return fail(r.error());
  }

  if (auto table = history::table_for_entity_type(entity_type)) {
    if (auto stamp = stamp_sql(*table, entity_type, operation)) {
      if (auto r = conn.execute_cached(*stamp, {*ts, entity_uuid}); !r) return fail(r.error());
    }
  }

  auto recorded = history::record_history(
      engine, history::HistoryRecord{entity_type, entity_uuid, operation, field, value, *ts, "local",
                                     std::nullopt, std::nullopt});
  if (!recorded) return fail(CoreError::from_engine_error(recorded.error()));
  return {};
}

}  // namespace

CoreResult<void> record_local_op(const sql::Connection& conn, std::string_view entity_type,
                                 std::string_view entity_uuid, std::string_view operation,
                                 std::optional<std::string_view> field, std::optional<std::string_view> value,
                                 std::optional<std::string_view> timestamp) {
  // A savepoint inside the caller's transaction. Outside one, a transaction
  // holding the write lock from its start: the clock is read before the log
  // row is written, and another program's commit in between would otherwise
  // fail the write at once.
  auto savepoint = sql::Transaction::begin_immediate(conn);
  if (!savepoint) return fail(savepoint.error());
  if (auto written = write_local_op(conn, entity_type, entity_uuid, operation, field, value, timestamp); !written) {
    return written;
  }
  return savepoint->commit();
}

CoreResult<void> record_local_op_in_transaction(const sql::Connection& conn, std::string_view entity_type,
                                                std::string_view entity_uuid, std::string_view operation,
                                                std::optional<std::string_view> field,
                                                std::optional<std::string_view> value,
                                                std::optional<std::string_view> timestamp) {
  if (conn.is_autocommit()) {
    return fail(CoreError::invalid_arg("record_local_op_in_transaction: no transaction is open"));
  }
  return write_local_op(conn, entity_type, entity_uuid, operation, field, value, timestamp);
}

CoreResult<std::vector<SyncLogEntry>> pending_ops(const sql::Connection& conn) {
  return conn.query_map(
      "SELECT id, entity_type, entity_uuid, operation, field, value, timestamp FROM sync_log "
      "WHERE synced = 0 ORDER BY id ASC",
      {}, [](const sql::Row& r) {
        return SyncLogEntry{r.get<std::int64_t>("id"),
                            r.get<std::string>("entity_type"),
                            r.get<std::string>("entity_uuid"),
                            r.get<std::string>("operation"),
                            r.get<std::optional<std::string>>("field"),
                            r.get<std::optional<std::string>>("value"),
                            r.get<std::string>("timestamp")};
      });
}

CoreResult<void> mark_ops_synced(const sql::Connection& conn, std::span<const std::int64_t> ids) {
  // A transaction of its own, not a savepoint: the push marks what the server
  // accepted, and a caller's open transaction is a mistake SQLite reports.
  if (auto r = conn.execute_batch("BEGIN DEFERRED"); !r) return r;
  auto undo = [&](CoreError e) -> CoreResult<void> {
    if (!conn.is_autocommit()) (void)conn.execute_batch("ROLLBACK");
    return fail(std::move(e));
  };
  for (std::int64_t id : ids) {
    if (auto r = conn.execute_cached("UPDATE sync_log SET synced = 1 WHERE id = ?1", {id}); !r) {
      return undo(r.error());
    }
  }
  if (auto r = conn.execute_batch("COMMIT"); !r) return undo(r.error());
  return {};
}

CoreResult<void> withdraw_plaintext_ops(const sql::Connection& conn, std::span<const std::string> uuids) {
  if (uuids.empty()) return {};
  json::Writer list;
  list.begin_array();
  for (const std::string& uuid : uuids) list.string(uuid);
  list.end_array();
  const std::string set = list.take();
  constexpr std::string_view kTheirs =
      "entity_type NOT IN ('vault', 'vault_blob') AND entity_uuid IN (SELECT value FROM json_each(?1))";
  if (auto r = conn.execute(fmt::format("DELETE FROM sync_log WHERE synced = 0 AND {}", kTheirs), {set}); !r) {
    return fail(r.error());
  }
  if (auto r = conn.execute(
          fmt::format("UPDATE sync_log SET value = NULL WHERE synced <> 0 AND value IS NOT NULL AND {}", kTheirs),
          {set});
      !r) {
    return fail(r.error());
  }
  return {};
}

}  // namespace calyra_core::sync
