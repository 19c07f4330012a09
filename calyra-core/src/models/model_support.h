// Small helpers every model source uses to keep its functions short.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::detail {

// Runs one writing statement whose callers do not want the changed-row count.
inline CoreResult<void> write(const sql::Connection& conn, std::string_view statement,
                              sql::Params params = {}) {
  auto changed = conn.execute(statement, params);
  if (!changed) return fail(changed.error());
  return {};
}

// Runs one INSERT and returns the row id SQLite assigned to it.
inline CoreResult<std::int64_t> insert(const sql::Connection& conn, std::string_view statement,
                                       sql::Params params) {
  auto changed = conn.execute(statement, params);
  if (!changed) return fail(changed.error());
  return conn.last_insert_rowid();
}

// Runs `body` inside one transaction of its own (a savepoint when the caller
// already holds one) and commits only when it succeeds; any error rolls back.
// The result is the body's (a CoreResult of any type).
template <class F>
auto in_transaction(const sql::Connection& conn, F&& body) -> decltype(body()) {
  auto tx = sql::Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  auto done = body();
  if (!done) return done;
  if (auto committed = tx->commit(); !committed) return fail(committed.error());
  return done;
}

// Runs `statements` in order, each with the same `params`, in one
// transaction: either all take effect or none does.
inline CoreResult<void> write_all(const sql::Connection& conn, std::initializer_list<std::string_view> statements,
                                  sql::Params params) {
  return in_transaction(conn, [&]() -> CoreResult<void> {
    for (auto statement : statements)
      if (auto r = write(conn, statement, params); !r) return r;
    return {};
  });
}

}  // namespace calyra_core::models::detail
