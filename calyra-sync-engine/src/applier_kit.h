// The small vocabulary the appliers of this file set share: the operation
// name, the keys of a create value, statements without a result, and the
// last-writer-wins gate by table name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/parse.h"
#include "calyra_core/sql_conn.h"
#include "calyra_core/sql_value.h"

// Ends the calling applier with the error of `expr` (any EngineResult).
#define KIT_TRY(expr)                                                   \
  do {                                                                  \
    auto kit_result_ = (expr);                                          \
    if (!kit_result_) return std::unexpected(std::move(kit_result_.error())); \
  } while (false)

// Binds `name` to the value of `expr`, or ends the applier with its error.
#define KIT_LET(name, expr)                                             \
  auto name##_result_ = (expr);                                         \
  if (!name##_result_) return std::unexpected(std::move(name##_result_.error())); \
  auto& name = *name##_result_

namespace calyra_sync_engine::kit {

using calyra_core::EngineError;
using calyra_core::EngineResult;
using calyra_core::SqlConn;
using calyra_core::SqlValue;
using Json = calyra_core::parse::Json;

enum class Op { Create, Update, Delete };

// The operation named exactly "create", "update" or "delete"; any other name
// fails with "unknown <entity> operation: <name>".
EngineResult<Op> op_of(std::string_view entity, std::string_view op);

// Runs the branch of the operation named `op` (see op_of).
template <class Create, class Update, class Delete>
EngineResult<void> by_op(std::string_view entity, std::string_view op, Create&& create, Update&& update,
                         Delete&& del) {
  auto kind = op_of(entity, op);
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case Op::Create: return create();
    case Op::Update: return update();
    case Op::Delete: return del();
  }
  return {};
}

// Runs a statement that yields no row, ignoring how many rows it changed.
EngineResult<void> run(SqlConn& conn, std::string_view sql, std::initializer_list<SqlValue> params);

// The first column of the first row, or Null for no row.
EngineResult<SqlValue> scalar(SqlConn& conn, std::string_view sql, std::initializer_list<SqlValue> params);

// The start of every gated update: runs lww_table on `table`; nothing when
// the gate fails (the update is a no-op, whatever its field), else the field,
// or "update requires field" when the update names none.
EngineResult<std::optional<std::string_view>> gated_field(SqlConn& conn, std::string_view table,
                                                          std::string_view uuid,
                                                          std::optional<std::string_view> field,
                                                          std::string_view ts);

// EngineError::UnknownField for `entity` and `field`.
std::unexpected<EngineError> unknown_field(std::string_view entity, std::string_view field);

// Keys of a decoded value, each only in its own JSON type; nothing when the
// key is absent, of another type, or `obj` is no object. An integer counts
// only within the signed 64-bit range (1000.0 is no integer).
std::optional<std::string> text_key(const Json& obj, std::string_view key);
std::optional<bool> bool_key(const Json& obj, std::string_view key);
std::optional<std::int64_t> int_key(const Json& obj, std::string_view key);
bool has_key(const Json& obj, std::string_view key);
// `v` itself as such an integer.
std::optional<std::int64_t> as_int(const Json& v);

// The local id that the one-parameter query `sql` finds for the text key
// `key` of a decoded value; nothing when the key is no text or the query
// finds no row ("SELECT id FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL").
EngineResult<std::optional<std::int64_t>> ref_id(SqlConn& conn, const Json& obj, std::string_view key,
                                                 std::string_view sql);

// The standard last-writer-wins test run against `table` (one of the fixed
// table names of the appliers): passes only when the row exists and its
// updated_at is text older than `ts`.
EngineResult<bool> lww_table(SqlConn& conn, std::string_view table, std::string_view uuid, std::string_view ts);

// A sibling position: the single integer of `sql` (a COALESCE(MAX(position),
// 0) + 1000 query), or 1000 when it yields no integer.
EngineResult<std::int64_t> next_position(SqlConn& conn, std::string_view sql,
                                         std::initializer_list<SqlValue> params);

// SqlValue of an optional text / integer / flag: Null when absent.
SqlValue opt(const std::optional<std::string>& text);
SqlValue opt(std::optional<std::int64_t> number);
SqlValue opt(std::optional<bool> flag);

}  // namespace calyra_sync_engine::kit
