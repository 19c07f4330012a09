/*
 * Connects the shared loop-breaking code to this layer's database connection and error type. Loop
 * heads are found by loading all the links a query selects, while the two walks start at one row
 * and look up parents through an adapter.
 */
#include "models/tree_loops.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace calyra_core::models::detail {

CoreResult<std::unordered_set<std::int64_t>> loop_heads(const sql::Connection& conn, std::string_view sql,
                                                       sql::Params params) {
  auto links = conn.query_map(sql, params, [](const sql::Row& r) {
    return TreeLink{r.get<std::int64_t>(0), r.get<std::optional<std::int64_t>>(1),
                    r.get<std::optional<std::string>>(2).value_or("")};
  });
  if (!links) return fail(links.error());
  // Calls the overload that works on links in memory, so both ways in break a loop at the same
  // place.
  return loop_heads(*links);
}

CoreResult<std::string> loop_heads_json(const sql::Connection& conn, std::string_view sql) {
  auto ids = loop_heads(conn, sql);
  if (!ids) return fail(ids.error());
  // A hash set has no fixed order; sorting makes equal sets give equal text. Heads 7 and 3 become
  // [3,7], and no heads become [].
  std::vector<std::int64_t> sorted(ids->begin(), ids->end());
  std::sort(sorted.begin(), sorted.end());
  return fmt::format("[{}]", fmt::join(sorted, ","));
}

CoreResult<std::optional<std::int64_t>> walk_down_stop(const sql::Connection& conn, std::string_view parent_sql,
                                                       std::int64_t start) {
  SqlConnAdapter adapter(conn);
  auto stop = tree_loops::walk_down_stop(adapter, parent_sql, start);
  if (!stop) return fail(CoreError::from_engine_error(stop.error()));
  return *stop;
}

CoreResult<std::vector<std::int64_t>> ancestors_as_read(const sql::Connection& conn, std::string_view parent_sql,
                                                        std::int64_t start) {
  SqlConnAdapter adapter(conn);
  auto ids = tree_loops::ancestors_as_read(adapter, parent_sql, start);
  if (!ids) return fail(CoreError::from_engine_error(ids.error()));
  return std::move(*ids);
}

}  // namespace calyra_core::models::detail
