/*
 * Runs a ranking statement to its end, then fetches display rows for the ranked hits one kind at a
 * time. for_each_display gathers the positions each kind holds in the ranking, and display_kind
 * reads those rows and reports each under its position, so a caller can restore the ranking order
 * whatever order the display statement reads in. A hit left without a display row fails the whole
 * call with no_rows.
 */
#include "models/ranked_search.h"

#include <algorithm>

namespace calyra_core::models::ranked_search {

CoreResult<std::vector<Ranked>> rank(sql::Statement& ranking, std::string_view match) {
  if (auto bound = ranking.bind({match}); !bound) return fail(bound.error());
  std::vector<Ranked> out;
  for (;;) {
    auto more = ranking.step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    const sql::Row r = ranking.row();
    out.push_back({.kind = r.get<std::string>(0), .id = r.get<std::int64_t>(1), .rank = r.get<double>(2)});
  }
}

namespace {

// The display rows of one kind: `at` holds the positions of its ranked rows.
CoreResult<void> display_kind(const sql::Connection& conn, const Kind& kind, const std::vector<Ranked>& ranked,
                              const std::vector<std::size_t>& at, std::string_view match,
                              const std::function<void(std::size_t, const sql::Row&)>& each) {
  // The list of positions must not be empty, which for_each_display ensures by skipping kinds
  // without hits. Kept ids 7, 3 and 9 give lowest 3, highest 9 and the text [7,3,9].
  std::int64_t lowest = ranked[at.front()].id, highest = lowest;
  std::string ids = "[";
  for (std::size_t i : at) {
    lowest = std::min(lowest, ranked[i].id);
    highest = std::max(highest, ranked[i].id);
    if (ids.size() > 1) ids.push_back(',');
    ids += std::to_string(ranked[i].id);
  }
  ids.push_back(']');
  auto stmt = conn.prepare_cached(kind.display);
  if (!stmt) return fail(stmt.error());
  if (auto bound = (*stmt)->bind({match, lowest, highest, ids}); !bound) return fail(bound.error());
  std::size_t seen = 0;
  for (;;) {
    auto more = (*stmt)->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    const sql::Row row = (*stmt)->row();
    const auto id = row.get<std::int64_t>(0);
    // Searching the positions of this kind, not the whole ranking, keeps an equal id of another
    // kind from matching.
    const auto hit = std::find_if(at.begin(), at.end(), [&](std::size_t i) { return ranked[i].id == id; });
    if (hit == at.end()) continue;
    each(*hit, row);
    ++seen;
  }
  // The ranking saw every row in this same transaction, so each is there.
  if (seen != at.size()) return fail(CoreError::no_rows());
  return {};
}

}  // namespace

CoreResult<void> for_each_display(const sql::Connection& conn, std::span<const Kind> kinds,
                                  const std::vector<Ranked>& ranked, std::string_view match,
                                  const std::function<void(std::size_t, const sql::Row&)>& each) {
  // Adds up the hits handled so far. Kind names must differ, or the same hits would be counted
  // twice. An empty ranking ends at 0 and succeeds.
  std::size_t placed = 0;
  for (const Kind& kind : kinds) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      if (ranked[i].kind == kind.name) at.push_back(i);
    }
    if (at.empty()) continue;
    if (auto shown = display_kind(conn, kind, ranked, at, match, each); !shown) return shown;
    placed += at.size();
  }
  // A kind the ranking gave but no display statement reads.
  if (placed != ranked.size()) return fail(CoreError::no_rows());
  return {};
}

}  // namespace calyra_core::models::ranked_search
