#include "calyra_core/sync/apply.h"

#include <fmt/format.h>

namespace calyra_core::sync {

CoreResult<OpOutcome> apply_incoming_op(const sql::Connection& conn, RemoteDispatcher dispatch,
                                        std::string_view entity_type, std::string_view entity_uuid,
                                        std::string_view operation, std::optional<std::string_view> field,
                                        std::optional<std::string_view> value, std::string_view timestamp) {
  EngineResult<OpOutcome> outcome = OpOutcome::NotHandled;
  if (dispatch) {
    SqlConnAdapter adapter(conn);
    outcome = dispatch(adapter, entity_type, entity_uuid, operation, field, value, timestamp);
  }
  if (!outcome) return fail(CoreError::from_engine_error(outcome.error()));
  if (*outcome == OpOutcome::NotHandled) {
    return fail(CoreError::invalid_arg(fmt::format("unknown operation: {}/{}", entity_type, operation)));
  }
  return *outcome;
}

}  // namespace calyra_core::sync
