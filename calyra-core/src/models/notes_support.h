// Helpers shared by the note models: one timestamp per transaction, the
// end-of-siblings position, and IN lists split to fit SQLite's parameter limit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calyra_core/sqlite.h"
#include "calyra_core/uuid.h"

namespace calyra_core::models::notes {

// The most host parameters SQLite accepts in one statement by default; an IN
// list over more ids is run as several statements.
inline constexpr std::size_t kMaxBoundIds = 32766;

// SQLite's datetime('now') read once, so every row a multi-statement change
// marks carries the same time even when the change straddles a second.
inline CoreResult<std::string> now_text(const sql::Connection& conn) {
  return conn.query_row<std::string>("SELECT datetime('now')");
}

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

// Drops a statement's change count for operations that report nothing.
inline CoreResult<void> done(CoreResult<int> r) {
  if (!r) return fail(r.error());
  return {};
}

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
// `mark_sql` and returns the smallest uuid, which `first_sql` selects, or
// nullopt when none is live.
inline CoreResult<std::optional<std::string>> unlink_all(const sql::Connection& conn,
                                                         std::string_view first_sql,
                                                         std::string_view mark_sql,
                                                         std::initializer_list<sql::Param> key) {
  auto first = conn.query_optional<std::string>(first_sql, key);
  if (!first) return fail(first.error());
  if (!*first) return first;
  if (auto r = conn.execute(mark_sql, key); !r) return fail(r.error());
  return first;
}

}  // namespace calyra_core::models::notes
