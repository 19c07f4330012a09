// Helpers the task-planning models share.
//
// Siblings are 1000 apart. A new row goes 1000 past the largest live sibling;
// a reorder takes the live sibling ids in order, moves one id next to
// another and numbers the result 1000, 2000, 3000, ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "models/model_support.h"
#include "models/tree_loops.h"

namespace calyra_core::models {

using detail::chain_reaches;
using detail::in_transaction;
using detail::insert;
using detail::query_ids;
using detail::write;

inline constexpr std::int64_t kPositionStep = 1000;

// Prefixes naming the list ?1 with every list below it, and the task ?1 with
// every task below it, as the table `subtree(id)`. They follow parent_id
// through deleted (and archived) rows too; UNION takes each row once, so
// they end even when synced parent links form a cycle. The task walk goes as
// the tree reads (tree_loops.h): below no task equal to its parameter
// ?`stop_param` (task_walk_stop's answer, NULL for none).
inline constexpr std::string_view kListSubtree =
    "WITH RECURSIVE subtree(id) AS ("
    " SELECT id FROM lists WHERE id = ?1"
    " UNION SELECT l.id FROM lists l JOIN subtree s ON l.parent_id = s.id ) ";
inline std::string task_subtree(int stop_param) {
  return "WITH RECURSIVE subtree(id) AS ("
         " SELECT id FROM tasks WHERE id = ?1"
         " UNION SELECT t.id FROM tasks t JOIN subtree s ON t.parent_id = s.id WHERE t.id IS NOT ?" +
         std::to_string(stop_param) + " ) ";
}

// Where the walk down from task `id` stops, for task_subtree.
inline CoreResult<std::optional<std::int64_t>> task_walk_stop(const sql::Connection& conn, std::int64_t id) {
  return detail::walk_down_stop(conn, "SELECT parent_id, uuid FROM tasks WHERE id = ?1", id);
}

// kListSubtree as the readers see the tree: the lists of the JSON array ?3
// (the heads of parent-link loops, which read as top level) lie below no
// other list.
inline constexpr std::string_view kListSubtreeAsRead =
    "WITH RECURSIVE subtree(id) AS ("
    " SELECT id FROM lists WHERE id = ?1"
    " UNION SELECT l.id FROM lists l JOIN subtree s ON l.parent_id = s.id"
    " WHERE l.id NOT IN (SELECT value FROM json_each(?3)) ) ";

// `prefix` followed by `statement`, as one SQL text.
inline std::string with_prefix(std::string_view prefix, std::string_view statement) {
  std::string sql(prefix);
  sql += statement;
  return sql;
}

// `ids` with every occurrence of `moved` taken out and `moved` put back
// directly before or after the first `target`; std::nullopt when `target` is
// not among them.
std::optional<std::vector<std::int64_t>> place_next_to(std::vector<std::int64_t> ids,
                                                       std::int64_t moved, std::int64_t target,
                                                       bool before);

// Runs `update_sql` ("UPDATE t SET position = ?1 WHERE id = ?2") for each id
// with 1000, 2000, 3000, ... in the given order.
CoreResult<void> number_in_order(const sql::Connection& conn, std::string_view update_sql,
                                 const std::vector<std::int64_t>& ids);

// Moves `moved` directly before or after `target` among the sibling ids that
// `siblings_sql` selects in order and numbers them with `update_sql`, in one
// transaction. A target missing from the siblings fails with `not_found`.
CoreResult<void> reorder_siblings(const sql::Connection& conn, std::string_view siblings_sql,
                                  sql::Params params, std::string_view update_sql,
                                  std::int64_t moved, std::int64_t target, bool before,
                                  std::string_view not_found);

// The trimmed text, or std::nullopt when absent or blank after trimming.
std::optional<std::string> trim_or_null(std::optional<std::string_view> text);

}  // namespace calyra_core::models
