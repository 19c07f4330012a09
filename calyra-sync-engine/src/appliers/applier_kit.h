// Shorthands of the appliers of reading lists, notes, note databases, entity
// tags, projects and mail, on top of the shared conventions of applier.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "calyra_sync_engine/applier.h"

// Ends the calling function with the error of `expr` (any EngineResult).
#define KIT_TRY(expr)                                                         \
  do {                                                                        \
    auto kit_result_ = (expr);                                                \
    if (!kit_result_) return std::unexpected(std::move(kit_result_.error())); \
  } while (false)

// Binds `name` to the value of `expr`, or ends the calling function with its
// error.
#define KIT_LET(name, expr)                                                       \
  auto name##_result_ = (expr);                                                   \
  if (!name##_result_) return std::unexpected(std::move(name##_result_.error())); \
  auto& name = *name##_result_

namespace calyra_sync_engine::kit {

// The update of a row that never changes once created (a link, an
// attachment): accepted without a gate or a field test, writing nothing.
EngineResult<void> ignore_update(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                 std::string_view ts);

// The parameter of an optional text, integer or flag: NULL when absent, so
// that COALESCE(?, column) keeps the stored column.
SqlValue opt(const std::string* text);
SqlValue opt(std::optional<std::int64_t> number);
SqlValue opt(std::optional<bool> flag);

}  // namespace calyra_sync_engine::kit
