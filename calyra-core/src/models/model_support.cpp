/*
 * Follows parent links upward from one row, with one query per step, to tell whether another row
 * is reached; the set of visited ids ends the walk when links form a loop.
 */
#include "models/model_support.h"

#include <unordered_set>

namespace calyra_core::models::detail {

CoreResult<bool> chain_reaches(const sql::Connection& conn, std::string_view parent_sql,
                               std::int64_t start, std::int64_t candidate) {
  std::unordered_set<std::int64_t> visited;
  std::optional<std::int64_t> current = start;
  while (current && visited.insert(*current).second) {
    if (*current == candidate) return true;
    auto parent = conn.query_row<std::optional<std::int64_t>>(parent_sql, {*current});
    if (!parent) return fail(parent.error());
    current = *parent;
  }
  return false;
}

}  // namespace calyra_core::models::detail
