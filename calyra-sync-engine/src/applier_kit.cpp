/*
 * Supplies the common steps of an applier: turning an operation name into an Op, reading typed
 * keys out of decoded JSON, running SQL and gating updates by time. The typed key readers go
 * through member, so an absent key and one of the wrong type come out alike as nothing, and the
 * opt overloads turn that nothing into SQL NULL. Errors of the connection are passed on as engine
 * errors, never folded into an empty result.
 */
#include "applier_kit.h"

#include <limits>

#include "calyra_core/util.h"

namespace calyra_sync_engine::kit {
namespace {

// The pointer refers into obj, so it is good only while obj lives unchanged. A key holding JSON
// null still gives a pointer, which makes has_key true for it while the typed readers give
// nothing.
const Json* member(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

EngineResult<Op> op_of(std::string_view entity, std::string_view op) {
  if (op == "create") return Op::Create;
  if (op == "update") return Op::Update;
  if (op == "delete") return Op::Delete;
  std::string text = "unknown ";
  text.append(entity).append(" operation: ").append(op);
  return calyra_core::engine_fail(EngineError::invalid_argument(std::move(text)));
}

EngineResult<void> run(SqlConn& conn, std::string_view sql, std::initializer_list<SqlValue> params) {
  auto changed = conn.execute(sql, params);
  if (!changed) return calyra_core::engine_fail(changed.error());
  return {};
}

EngineResult<SqlValue> scalar(SqlConn& conn, std::string_view sql, std::initializer_list<SqlValue> params) {
  auto row = conn.query_opt(sql, params);
  if (!row) return calyra_core::engine_fail(row.error());
  // The outer result tells whether the query ran, the inner optional whether it found a row; only
  // the first is an error.
  if (!*row || (*row)->empty()) return SqlValue();
  return (**row)[0];
}

EngineResult<std::optional<std::string_view>> gated_field(SqlConn& conn, std::string_view table,
                                                          std::string_view uuid,
                                                          std::optional<std::string_view> field,
                                                          std::string_view ts) {
  auto passes = lww_table(conn, table, uuid, ts);
  if (!passes) return calyra_core::engine_fail(passes.error());
  if (!*passes) return std::optional<std::string_view>();
  if (!field) return calyra_core::engine_fail(EngineError::invalid_argument("update requires field"));
  return field;
}

std::unexpected<EngineError> unknown_field(std::string_view entity, std::string_view field) {
  return calyra_core::engine_fail(EngineError::unknown_field(std::string(entity), std::string(field)));
}

std::optional<std::string> text_key(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> bool_key(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::int64_t> as_int(const Json& v) {
  // is_number_integer is true for unsigned numbers too, so this test has to come first.
  // 9223372036854775807 still fits; 9223372036854775808 gives nothing here, where the signed
  // branch would turn it into a negative number.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::int64_t> int_key(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  return v ? as_int(*v) : std::nullopt;
}

bool has_key(const Json& obj, std::string_view key) { return member(obj, key) != nullptr; }

EngineResult<std::optional<std::int64_t>> ref_id(SqlConn& conn, const Json& obj, std::string_view key,
                                                 std::string_view sql) {
  const std::optional<std::string> ref = text_key(obj, key);
  if (!ref) return std::optional<std::int64_t>();
  return calyra_core::util::query_id(conn, sql, *ref);
}

EngineResult<bool> lww_table(SqlConn& conn, std::string_view table, std::string_view uuid, std::string_view ts) {
  // SQL takes no parameter in place of a table name, so the name is joined into the text and ?1 is
  // left for the uuid.
  std::string sql = "SELECT updated_at FROM ";
  sql.append(table).append(" WHERE uuid = ?1");
  return calyra_core::util::lww_passes(conn, sql, uuid, ts);
}

EngineResult<std::int64_t> next_position(SqlConn& conn, std::string_view sql,
                                         std::initializer_list<SqlValue> params) {
  auto v = scalar(conn, sql, params);
  if (!v) return calyra_core::engine_fail(v.error());
  const std::int64_t* n = v->integer();
  // The Null that scalar gives for no row is no integer either, so it ends in the same 1000.
  return n ? *n : 1000;
}

SqlValue opt(const std::optional<std::string>& text) { return text ? SqlValue(*text) : SqlValue(); }

SqlValue opt(std::optional<std::int64_t> number) { return number ? SqlValue(*number) : SqlValue(); }

SqlValue opt(std::optional<bool> flag) { return flag ? SqlValue(*flag) : SqlValue(); }

}  // namespace calyra_sync_engine::kit
