#include "models/tree_loops.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace calyra_core::models::detail {

std::unordered_set<std::int64_t> loop_heads(const std::vector<TreeLink>& links) {
  std::unordered_map<std::int64_t, const TreeLink*> by_id;
  by_id.reserve(links.size());
  for (const TreeLink& l : links) by_id.emplace(l.id, &l);

  // Each row is walked up once: 1 while on the current walk, 2 when done.
  std::unordered_map<std::int64_t, int> state;
  state.reserve(links.size());
  std::unordered_set<std::int64_t> heads;
  std::vector<const TreeLink*> path;
  for (const TreeLink& start : links) {
    path.clear();
    const TreeLink* at = &start;
    while (at && state[at->id] == 0) {
      state[at->id] = 1;
      path.push_back(at);
      auto parent = at->parent_id ? by_id.find(*at->parent_id) : by_id.end();
      at = parent == by_id.end() ? nullptr : parent->second;
    }
    // Meeting a row of this same walk closes a loop: the rows from it on.
    if (at && state[at->id] == 1) {
      auto first = std::find(path.begin(), path.end(), at);
      auto head = std::min_element(first, path.end(), [](const TreeLink* a, const TreeLink* b) {
        return a->uuid < b->uuid;  // std::string compares bytes as unsigned char
      });
      heads.insert((*head)->id);
    }
    for (const TreeLink* l : path) state[l->id] = 2;
  }
  return heads;
}

CoreResult<std::unordered_set<std::int64_t>> loop_heads(const sql::Connection& conn, std::string_view sql,
                                                       sql::Params params) {
  auto links = conn.query_map(sql, params, [](const sql::Row& r) {
    return TreeLink{r.get<std::int64_t>(0), r.get<std::optional<std::int64_t>>(1),
                    r.get<std::optional<std::string>>(2).value_or("")};
  });
  if (!links) return fail(links.error());
  return loop_heads(*links);
}

CoreResult<std::string> loop_heads_json(const sql::Connection& conn, std::string_view sql) {
  auto ids = loop_heads(conn, sql);
  if (!ids) return fail(ids.error());
  std::vector<std::int64_t> sorted(ids->begin(), ids->end());
  std::sort(sorted.begin(), sorted.end());
  return fmt::format("[{}]", fmt::join(sorted, ","));
}

}  // namespace calyra_core::models::detail
