// The apply entry: where one operation pulled from the server (made on
// another device) enters the local database.
//
// The data core does not know the appliers; the sync engine passes its
// dispatcher in (calyra_sync_engine::apply_remote_operation, or the wrapper
// calyra_sync_engine::apply_incoming_op that does so), so the core depends on
// nothing above it:
//
//   auto r = sync::apply_incoming_op(conn, &apply_remote_operation, "task", uuid,
//                                    "update", "title", "\"Buy milk\"", ts);
//
// Results: OpOutcome::Applied (no-ops included: a stale update, the create of
// an existing uuid, ...), OpOutcome::UnknownField (an update of a field this
// build does not know; the pull remembers it for a later build), or an error:
//   - CoreError::InvalidArg for an operation that can never apply here (its
//     text: "unknown operation: " + type + "/" + operation for a type no
//     applier takes, else the applier's text, a database refusal such as a
//     NOT NULL rule included); the pull logs it and goes on;
//   - a CoreError::Sqlite with is_transient() when the database itself failed
//     (busy after the time-out, locked, full, I/O, out of memory); nothing
//     was wrong with the operation, so the pull stops and retries its page.
// Never OpOutcome::NotHandled. Each operation runs in a savepoint of its own
// (inside the caller's transaction when there is one, else committing on
// its own): an error leaves nothing of the operation, whichever of its
// statements failed, and the caller's earlier writes stay. Nothing is retried.
#pragma once

#include <optional>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/error.h"
#include "calyra_core/sql_conn.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::sync {

// What the dispatcher made of one operation.
enum class OpOutcome {
  Applied,       // applied, or a no-op that counts as applied
  UnknownField,  // an update of a field this build does not know
  NotHandled,    // an entity type no applier takes (the dispatcher only)
};

// The dispatcher: picks the applier of `entity_type` and runs the operation
// through the connection interface. Its errors are InvalidArgument, Backend
// or Transient.
using RemoteDispatcher = EngineResult<OpOutcome> (*)(SqlConn& conn, std::string_view entity_type,
                                                     std::string_view entity_uuid, std::string_view operation,
                                                     std::optional<std::string_view> field,
                                                     std::optional<std::string_view> value, std::string_view timestamp);

// Applies one pulled operation through `dispatch`; a null dispatcher handles
// nothing, so every operation is reported as an unknown operation.
CoreResult<OpOutcome> apply_incoming_op(const sql::Connection& conn, RemoteDispatcher dispatch,
                                        std::string_view entity_type, std::string_view entity_uuid,
                                        std::string_view operation, std::optional<std::string_view> field,
                                        std::optional<std::string_view> value, std::string_view timestamp);

}  // namespace calyra_core::sync
