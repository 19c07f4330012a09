/*
 * Runs SQL for the engine over a SQLite connection, turning database errors into engine errors.
 * Both calls take a cached statement, check and bind its parameters, then step it once. One
 * reports a change count and refuses rows; the other copies out the first row.
 */
#include "calyra_core/sql_conn.h"

#include <fmt/format.h>

namespace calyra_core {
namespace {

// A busy, locked, full or failing database comes back as Transient, so that
// no caller mistakes it for an operation that can never apply.
EngineError backend_from(const CoreError& e) { return EngineError::from_sqlite(e.message(), e.sqlite_code()); }

EngineError backend_from(sqlite3* db, int rc) { return backend_from(sql::error_from(db, rc)); }

// Compiles (or takes from the cache) `sql` and binds `params` to ?1..?n.
EngineResult<sql::CachedStatement> prepare_bound(const sql::Connection& conn, std::string_view sql,
                                                 std::span<const SqlValue> params) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return engine_fail(backend_from(stmt.error()));
  sqlite3_stmt* h = (*stmt)->handle();
  // SQLite returns the highest parameter index, not the number of uses: `?1 = ?1` takes one value,
  // while `?3` alone takes three.
  const int expected = sqlite3_bind_parameter_count(h);
  if (static_cast<std::size_t>(expected) != params.size()) {
    return engine_fail(EngineError::backend(
        fmt::format("wrong number of parameters: got {}, the statement takes {}", params.size(), expected)));
  }
  int index = 1;
  for (const SqlValue& p : params) {
    // The temporary Param only views the text or blob in `p`; that is enough because SQLite copies
    // the bytes during the bind.
    const int rc = sql::Param(p.raw()).bind_to(h, index++);
    if (rc != SQLITE_OK) return engine_fail(backend_from(conn.handle(), rc));
  }
  return std::move(*stmt);
}

}  // namespace

EngineResult<std::int64_t> SqlConnAdapter::execute(std::string_view sql, std::span<const SqlValue> params) {
  auto stmt = prepare_bound(conn_, sql, params);
  if (!stmt) return engine_fail(stmt.error());
  auto more = (*stmt)->step();
  if (!more) return engine_fail(backend_from(more.error()));
  // A statement that yields a row, such as a SELECT with a match, is refused here; one that
  // matches nothing passes.
  if (*more) return engine_fail(EngineError::backend("execute returned rows"));
  return static_cast<std::int64_t>(sqlite3_changes64(conn_.handle()));
}

// No row gives an empty optional, not an error. Rows after the first are never stepped to, so a
// query that may match several needs its own ORDER BY to fix which one is returned.
EngineResult<std::optional<SqlRow>> SqlConnAdapter::query_opt(std::string_view sql,
                                                              std::span<const SqlValue> params) {
  auto stmt = prepare_bound(conn_, sql, params);
  if (!stmt) return engine_fail(stmt.error());
  auto more = (*stmt)->step();
  if (!more) return engine_fail(backend_from(more.error()));
  if (!*more) return std::optional<SqlRow>();
  const sql::Row row = (*stmt)->row();
  SqlRow out;
  out.reserve(static_cast<std::size_t>(row.column_count()));
  for (int i = 0; i < row.column_count(); ++i) out.emplace_back(row.value(i));
  return std::optional<SqlRow>(std::move(out));
}

}  // namespace calyra_core
