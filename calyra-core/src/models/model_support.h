// Small helpers every model source uses to keep its functions short.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/uuid.h"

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

// The ids a query returns in its first column, in order.
inline CoreResult<std::vector<std::int64_t>> query_ids(const sql::Connection& conn, std::string_view sql,
                                                       sql::Params params) {
  return conn.query_map(sql, params, [](const sql::Row& r) { return r.get<std::int64_t>(0); });
}

// The most host parameters SQLite accepts in one statement by default; an IN
// list over more ids is run as several statements.
inline constexpr std::size_t kMaxBoundIds = 32766;

// Runs `f(chunk)` for consecutive slices of `ids` of at most `limit` ids;
// stops at the first error.
template <class F>
CoreResult<void> for_each_chunk(std::span<const std::int64_t> ids, std::size_t limit, F&& f) {
  for (std::size_t at = 0; at < ids.size(); at += limit) {
    auto chunk = ids.subspan(at, std::min(limit, ids.size() - at));
    if (auto r = f(chunk); !r) return fail(r.error());
  }
  return {};
}

// `head` followed by one parameter per id, in that order.
inline std::vector<sql::Param> with_ids(std::initializer_list<sql::Param> head,
                                        std::span<const std::int64_t> ids) {
  std::vector<sql::Param> out(head);
  out.insert(out.end(), ids.begin(), ids.end());
  return out;
}

// Whether walking up from `start` through `parent_sql` ("SELECT parent_id
// FROM t WHERE id = ?1") meets `candidate`, `start` included. The walk takes
// each row once: a chain that loops back on itself (parent links from sync
// are not tested) answers as if it had reached the top. A missing row on the
// way is "Query returned no rows".
CoreResult<bool> chain_reaches(const sql::Connection& conn, std::string_view parent_sql,
                               std::int64_t start, std::int64_t candidate);

// Join rows (page tags, entity tags) are never duplicated by this device:
// inserts a row with a fresh uuid, binding it as ?1 and `key` after it, unless
// `exists_sql` over `key` finds a live one; then returns nullopt.
inline CoreResult<std::optional<std::int64_t>> link_once(const sql::Connection& conn,
                                                         std::string_view exists_sql,
                                                         std::string_view insert_sql,
                                                         std::initializer_list<sql::Param> key) {
  auto exists = conn.query_row<bool>(exists_sql, key);
  if (!exists) return fail(exists.error());
  if (*exists) return std::optional<std::int64_t>();
  std::vector<sql::Param> params{new_uuid()};
  params.insert(params.end(), key.begin(), key.end());
  if (auto r = conn.execute(insert_sql, params); !r) return fail(r.error());
  return conn.last_insert_rowid();
}

// Sync can leave several live join rows for one key: marks them all with
// `mark_sql` (the key, then the time `ts` after it) and returns the smallest
// uuid, which `first_sql` selects, or nullopt when none is live.
inline CoreResult<std::optional<std::string>> unlink_all(const sql::Connection& conn,
                                                         std::string_view first_sql,
                                                         std::string_view mark_sql,
                                                         std::initializer_list<sql::Param> key, std::string_view ts) {
  auto first = conn.query_optional<std::string>(first_sql, key);
  if (!first) return fail(first.error());
  if (!*first) return first;
  std::vector<sql::Param> params(key);
  params.emplace_back(ts);
  if (auto r = conn.execute(mark_sql, params); !r) return fail(r.error());
  return first;
}

}  // namespace calyra_core::models::detail
