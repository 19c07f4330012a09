// The dispatcher of pulled operations: one applier per entity type.
//
//   auto r = apply_incoming_op(conn, "task", uuid, "create", std::nullopt,
//                              R"({"title":"Buy milk"})", ts);
//
// apply_incoming_op is the operation log's apply entry
// (calyra_core::sync::apply_incoming_op, see its header for the results)
// with this dispatcher; apply_remote_operation is the dispatcher alone, over
// the connection interface, for callers that replay operations themselves.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine {

// The 27 entity types that reach an applier slot, in a fixed order. The
// pull skips operations of any other type before it applies them.
std::span<const std::string_view> entity_types();

// Whether `entity_type` is one of them, byte for byte ("Task" is not).
bool is_entity_type(std::string_view entity_type);

// Runs the operation through the applier of its entity type and turns the
// result into an outcome: Applied, UnknownField, or NotHandled (touching
// nothing) for a type that is none of the 27 or whose applier this build
// lacks. Errors: InvalidArgument, Backend or Transient.
EngineResult<OpOutcome> apply_remote_operation(SqlConn& conn, std::string_view entity_type,
                                               std::string_view entity_uuid, std::string_view operation, OptText field,
                                               OptText value, std::string_view timestamp);

// The apply entry with this dispatcher: Applied or UnknownField, or a
// CoreError (InvalidArg for an operation that cannot apply, a transient
// Sqlite error for a failure of the database itself).
calyra_core::CoreResult<OpOutcome> apply_incoming_op(const calyra_core::sql::Connection& conn,
                                                     std::string_view entity_type, std::string_view entity_uuid,
                                                     std::string_view operation, OptText field, OptText value,
                                                     std::string_view timestamp);

}  // namespace calyra_sync_engine
