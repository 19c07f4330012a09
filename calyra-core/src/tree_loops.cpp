#include "calyra_core/tree_loops.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "calyra_core/try.h"

namespace calyra_core::tree_loops {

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

namespace {

// The walk up from a row: each row once, as (id, uuid), and where the rows
// of a loop begin when the walk ran into one.
struct Climb {
  std::vector<std::pair<std::int64_t, std::string>> path;
  std::optional<std::size_t> loop_from;

  // The loop's head: its row with the byte-wise smallest uuid.
  std::size_t head() const {
    const auto first = path.begin() + static_cast<std::ptrdiff_t>(*loop_from);
    return static_cast<std::size_t>(
        std::min_element(first, path.end(), [](const auto& a, const auto& b) { return a.second < b.second; }) -
        path.begin());
  }
};

EngineResult<Climb> climb(SqlConn& conn, std::string_view parent_sql, std::int64_t start) {
  Climb c;
  std::unordered_map<std::int64_t, std::size_t> index;
  std::optional<std::int64_t> at = start;
  while (at) {
    if (auto seen = index.find(*at); seen != index.end()) {
      c.loop_from = seen->second;
      break;
    }
    auto row = conn.query_opt(parent_sql, {SqlValue(*at)});
    if (!row) return calyra::unexpected(std::move(row).error());
    if (!*row || (*row)->size() < 2) break;
    const SqlRow& r = **row;
    index.emplace(*at, c.path.size());
    c.path.emplace_back(*at, r[1].text() ? *r[1].text() : std::string());
    at = r[0].integer() ? std::optional<std::int64_t>(*r[0].integer()) : std::nullopt;
  }
  return c;
}

}  // namespace

EngineResult<std::optional<std::int64_t>> walk_down_stop(SqlConn& conn, std::string_view parent_sql,
                                                         std::int64_t start) {
  LET(c, climb(conn, parent_sql, start));
  // Only a walk that came back to `start` itself found it on a loop.
  if (c.loop_from != std::size_t{0}) return std::optional<std::int64_t>();
  const std::size_t head = c.head();
  if (head == 0) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(c.path[head].first);
}

EngineResult<std::vector<std::int64_t>> ancestors_as_read(SqlConn& conn, std::string_view parent_sql,
                                                          std::int64_t start) {
  LET(c, climb(conn, parent_sql, start));
  const std::size_t end = c.loop_from ? c.head() + 1 : c.path.size();
  std::vector<std::int64_t> ids;
  ids.reserve(end);
  for (std::size_t i = 0; i < end; ++i) ids.push_back(c.path[i].first);
  return ids;
}

}  // namespace calyra_core::tree_loops
