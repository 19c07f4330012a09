#include "models/planning_support.h"

#include <algorithm>
#include <unordered_set>

#include "calyra_core/text.h"

namespace calyra_core::models {

CoreResult<std::vector<std::int64_t>> query_ids(const sql::Connection& conn, std::string_view sql,
                                                sql::Params params) {
  return conn.query_map(sql, params, [](const sql::Row& r) { return r.get<std::int64_t>(0); });
}

std::optional<std::vector<std::int64_t>> place_next_to(std::vector<std::int64_t> ids,
                                                       std::int64_t moved, std::int64_t target,
                                                       bool before) {
  std::erase(ids, moved);
  auto at = std::find(ids.begin(), ids.end(), target);
  if (at == ids.end()) return std::nullopt;
  ids.insert(before ? at : at + 1, moved);
  return ids;
}

CoreResult<void> number_in_order(const sql::Connection& conn, std::string_view update_sql,
                                 const std::vector<std::int64_t>& ids) {
  auto stmt = conn.prepare(update_sql);
  if (!stmt) return fail(stmt.error());
  std::int64_t position = 0;
  for (std::int64_t id : ids) {
    position += kPositionStep;
    if (auto b = stmt->bind({position, id}); !b) return b;
    if (auto r = stmt->run(); !r) return fail(r.error());
  }
  return {};
}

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

CoreResult<void> reorder_siblings(const sql::Connection& conn, std::string_view siblings_sql,
                                  sql::Params params, std::string_view update_sql,
                                  std::int64_t moved, std::int64_t target, bool before,
                                  std::string_view not_found) {
  auto siblings = query_ids(conn, siblings_sql, params);
  if (!siblings) return fail(siblings.error());
  auto order = place_next_to(std::move(*siblings), moved, target, before);
  if (!order) return fail(CoreError::invalid_arg(std::string(not_found)));
  return in_transaction(conn, [&] { return number_in_order(conn, update_sql, *order); });
}

std::optional<std::string> trim_or_null(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string trimmed = trim_ws(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace calyra_core::models
