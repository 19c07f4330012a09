/*
 * Reorders siblings by rebuilding their id list and renumbering it from the start, and normalizes
 * optional text. reorder_siblings reads the live order, lets place_next_to compute the new one in
 * memory, and opens a transaction just for the writes of number_in_order.
 */
#include "models/planning_support.h"

#include <algorithm>

#include "calyra_core/text.h"

namespace calyra_core::models {

std::optional<std::vector<std::int64_t>> place_next_to(std::vector<std::int64_t> ids,
                                                       std::int64_t moved, std::int64_t target,
                                                       bool before) {
  // Removing moved first keeps it from appearing twice, and makes a target equal to moved count as
  // missing. With ids 1, 2, 3, moving 3 after 1 gives 1, 3, 2.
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
    // One prepared statement serves the whole list, rebound for each id; an error leaves the
    // remaining ids unnumbered.
    position += kPositionStep;
    if (auto b = stmt->bind({position, id}); !b) return b;
    if (auto r = stmt->run(); !r) return fail(r.error());
  }
  return {};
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
