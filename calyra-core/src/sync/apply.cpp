#include "calyra_core/sync/apply.h"

#include <fmt/format.h>

namespace calyra_core::sync {
namespace {

// One name serves every operation: savepoints nest by name, and the three
// fixed statements stay prepared in the connection's cache across a pull.
constexpr std::string_view kBegin = "SAVEPOINT apply_incoming_op";
constexpr std::string_view kRelease = "RELEASE apply_incoming_op";
constexpr std::string_view kUndo = "ROLLBACK TO apply_incoming_op";

// Undoes everything since kBegin and ends the savepoint; nothing to undo
// when a failed statement already ended the transaction.
void undo_savepoint(const sql::Connection& conn) {
  if (conn.is_autocommit()) return;
  (void)conn.execute_cached(kUndo);
  (void)conn.execute_cached(kRelease);
}

// Keeps the operation's writes; a release that fails (a busy commit when no
// caller's transaction holds the savepoint) undoes them instead.
CoreResult<void> release_savepoint(const sql::Connection& conn) {
  auto released = conn.execute_cached(kRelease);
  if (released) return {};
  undo_savepoint(conn);
  return fail(released.error());
}

}  // namespace

CoreResult<OpOutcome> apply_incoming_op(const sql::Connection& conn, RemoteDispatcher dispatch,
                                        std::string_view entity_type, std::string_view entity_uuid,
                                        std::string_view operation, std::optional<std::string_view> field,
                                        std::optional<std::string_view> value, std::string_view timestamp) {
  EngineResult<OpOutcome> outcome = OpOutcome::NotHandled;
  if (dispatch) {
    if (auto begun = conn.execute_cached(kBegin); !begun) return fail(begun.error());
    SqlConnAdapter adapter(conn);
    outcome = dispatch(adapter, entity_type, entity_uuid, operation, field, value, timestamp);
    if (!outcome) {
      undo_savepoint(conn);
    } else if (auto kept = release_savepoint(conn); !kept) {
      return fail(kept.error());
    }
  }
  if (!outcome) return fail(CoreError::from_engine_error(outcome.error()));
  if (*outcome == OpOutcome::NotHandled) {
    return fail(CoreError::invalid_arg(fmt::format("unknown operation: {}/{}", entity_type, operation)));
  }
  return *outcome;
}

}  // namespace calyra_core::sync
