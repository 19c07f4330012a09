// The frame every local mutation runs in, and the operations it records.
//
// A mutation is one user edit of synced data: a function of this module named
// after the command it serves (mutations::add_task serves "add_task"), one
// source file per entity family (src/mutations/task.cpp, ...). Its first
// argument is the open connection, then the local row ids, texts, flags and
// integers of the edit, and last the vault hook, which defaults to the real
// one (vault_hook()) and which tests replace with a fake. It runs these steps,
// all inside in_transaction:
//
//   1. load the row where an operation needs its uuid or state: before the
//      write for a delete (the model blanks or hides the row), after it
//      otherwise;
//   2. read the operation's time (op_time) and write the change through the
//      model with it, so every row the change writes (a cascade's children,
//      a moved subtree, the rows a delete marks) carries the time of the
//      operation it belongs to, the one the other devices apply it with;
//   3. build each value as a nlohmann::json from the row as the model stored
//      it (read back) or from the arguments exactly as it stores them;
//   4. record each operation with record_create_op, record_update_op,
//      record_delete_op or record_sibling_positions, the one the time was
//      read for with that time: the operation goes to the vault hook and,
//      unless the hook answers handled, to calyra_core::sync::record_local_op
//      (log entry, updated_at stamp, history row).
//
// Any error ends the mutation with that error, its text unchanged, and rolls
// the whole mutation back: the model's rows, what the hook wrote and every
// log and history row recorded before the error. A handled answer skips the
// log entry of that one operation only.
//
// A whole mutation:
//
//   MutationResult<void> set_title(const sql::Connection& conn, std::int64_t id,
//                                  std::string_view title, const ResealHook& hook) {
//     return in_transaction(conn, [&]() -> MutationResult<void> {
//       LET(ts, op_time(conn));
//       TRY(task::set_task_title(conn, id, title, ts));
//       LET(row, task::get_task(conn, id));
//       return record_update_op(conn, EntityType::Task, row.uuid, "title", row.title, hook, ts);
//     });
//   }
//
// Values are written with calyra_core::json::to_compact: no white space,
// object members in ascending byte order of the key whatever order they were
// added in, strings with only '"', '\\' and controls escaped, an absent
// optional (nullable()) as null. Parents are named by uuid under keys ending
// in "_uuid", never by local id. A column that holds JSON text (a task's
// recurrence rule) travels as a JSON string of that text.
//
// A mutation takes no lock: the command body holds the database slot's lock
// for the whole call.
#pragma once

#include <cstdint>
#include "calyra_core/expected.h"
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "calyra_app_shared/mutations/error.h"
#include "calyra_app_shared/vaults/reseal_hook.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync/entity_type.h"

namespace calyra_app_shared::mutations {

using calyra_sync::EntityType;

// The seam through which mutations call the vault hook: (connection, entity
// type, entity uuid, operation, field, value text) -> handled, or an error.
using ResealHook = std::function<vaults::ResealResult(
    const calyra_core::sql::Connection&, std::string_view entity_type, std::string_view entity_uuid,
    std::string_view operation, std::optional<std::string_view> field, std::optional<std::string_view> value)>;

// vaults::vault_reseal_hook as a ResealHook, the default of every mutation.
const ResealHook& vault_hook();

// Runs `body` (returning a MutationResult of any type) in one transaction,
// a savepoint when the caller already holds one, and commits when it
// succeeds. On its error, or when the transaction cannot begin or commit,
// everything since the start is rolled back and the error is returned.
// Models and the hook that take transactions of their own nest inside it.
// The transaction holds the write lock from its start: a mutation that
// reads before it writes would otherwise fail at its write when another
// program has written the file since the read.
template <class F>
auto in_transaction(const calyra_core::sql::Connection& conn, F&& body) -> decltype(body()) {
  auto tx = calyra_core::sql::Transaction::begin_immediate(conn);
  if (!tx) return calyra::unexpected(MutationError(tx.error()));
  auto done = body();
  if (!done) return done;  // the transaction rolls back as it goes
  if (auto committed = tx->commit(); !committed) return calyra::unexpected(MutationError(committed.error()));
  return done;
}

// The time of the mutation's operation, read before the model writes
// (calyra_core::sync::next_op_timestamp); the record_*_op that records that
// operation takes it as `at`.
MutationResult<std::string> op_time(const calyra_core::sql::Connection& conn);

// Each record_*_op below records its operation at `at` when given (op_time's
// answer; see record_local_op), else at the clock's next time.

// Records an "update" of `field`: writes `value` as compact JSON text, hands
// (type, uuid, "update", field, text) to the hook and, unless handled, to
// record_local_op.
MutationResult<void> record_update_op(const calyra_core::sql::Connection& conn, EntityType type,
                                      std::string_view uuid, std::string_view field, nlohmann::json value,
                                      const ResealHook& hook = vault_hook(),
                                      std::optional<std::string_view> at = std::nullopt);

// Records a "create": `value` is the new row as a JSON object, written as
// compact text; no field.
MutationResult<void> record_create_op(const calyra_core::sql::Connection& conn, EntityType type,
                                      std::string_view uuid, nlohmann::json value,
                                      const ResealHook& hook = vault_hook(),
                                      std::optional<std::string_view> at = std::nullopt);

// Records a "create" of one row of a batch: `value` is the row already
// written as compact JSON text (members in ascending byte order, as
// record_create_op writes them). Inside the batch's one transaction and
// without a savepoint of its own: an error leaves the rest to the
// transaction's rollback.
MutationResult<void> record_batch_create_op(const calyra_core::sql::Connection& conn, EntityType type,
                                            std::string_view uuid, std::string_view value,
                                            const ResealHook& hook = vault_hook());

// Records a "delete": neither field nor value.
MutationResult<void> record_delete_op(const calyra_core::sql::Connection& conn, EntityType type,
                                      std::string_view uuid, const ResealHook& hook = vault_hook(),
                                      std::optional<std::string_view> at = std::nullopt);

// Records the order of a sibling group after a reorder: reads every
// (uuid, position) row that `siblings_sql` selects (through the connection's
// statement cache; no order needs to be asked for), collects them all and
// then records one "position" update per row, with its position as an
// integer, in the order the query returned them. A failure of the query is
// returned with the database's own message (MutationError::database).
MutationResult<void> record_sibling_positions(const calyra_core::sql::Connection& conn, EntityType type,
                                              std::string_view siblings_sql, calyra_core::sql::Params params,
                                              const ResealHook& hook = vault_hook());

// The whole of a single-field update, in one transaction: `write(ts)` (the
// model write at the operation's time), `read_back()` (the row as stored,
// with a `uuid`), then one "update" of `field` under the row's uuid with the
// value `value_of(row)`, recorded at that time.
template <class Write, class ReadBack, class ValueOf>
MutationResult<void> record_field_update(const calyra_core::sql::Connection& conn, EntityType type,
                                         std::string_view field, const ResealHook& hook, Write write,
                                         ReadBack read_back, ValueOf value_of) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    auto ts = op_time(conn);
    if (!ts) return calyra::unexpected(std::move(ts.error()));
    if (auto written = write(std::string_view(*ts)); !written) {
      return calyra::unexpected(MutationError(std::move(written.error())));
    }
    auto row = read_back();
    if (!row) return calyra::unexpected(MutationError(std::move(row.error())));
    return record_update_op(conn, type, row->uuid, field, value_of(*row), hook, *ts);
  });
}

// The whole of a delete, in one transaction: `read()` first (the row, for
// its uuid: the model may blank or hide it), then `remove(ts)` (the model's
// delete at the operation's time), then one "delete" under the row's uuid
// at that time. Rows the model deletes along with it get no operation of
// their own.
template <class Read, class Remove>
MutationResult<void> record_row_delete(const calyra_core::sql::Connection& conn, EntityType type,
                                       const ResealHook& hook, Read read, Remove remove) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    auto row = read();
    if (!row) return calyra::unexpected(MutationError(std::move(row.error())));
    auto ts = op_time(conn);
    if (!ts) return calyra::unexpected(std::move(ts.error()));
    if (auto removed = remove(std::string_view(*ts)); !removed) {
      return calyra::unexpected(MutationError(std::move(removed.error())));
    }
    return record_delete_op(conn, type, row->uuid, hook, *ts);
  });
}

// The text as a JSON string, or null when absent.
nlohmann::json nullable(const std::optional<std::string>& text);

}  // namespace calyra_app_shared::mutations
