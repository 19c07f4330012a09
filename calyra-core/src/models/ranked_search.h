// The shape both full-text searches share: rank first, then read for display
// only the rows that are kept.
//
// Finding the best matches needs bm25 of every match, but the snippet (which
// tokenizes the row's text again) and the joined display columns are wanted
// only for the few rows shown. So a search runs its ranking statement (kind,
// id, rank of the best live matches, in order; ?1 = the MATCH text) and then,
// once for each kind among the kept rows, that kind's display statement.
//
// A display statement repeats the MATCH, because snippet() needs the
// full-text cursor standing on the row. It must not look the rows up one by
// one: every lookup would evaluate the MATCH afresh, and a prefix term (the
// last term always is one) merges the doclists of all its tokens each time.
// So it reads the kept ids of its kind in one pass over their rowid range,
// with ?1 = the MATCH text, ?2 and ?3 = the lowest and highest kept id, ?4 =
// the kept ids as a JSON array; its first column is the id, and snippet() is
// only computed for the rows it returns. Ranking and display run in one read
// transaction, so a write between them cannot take a ranked row away.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "models/model_support.h"

namespace calyra_core::models::ranked_search {

// One kind of hit: its name as the ranking statement gives it, and the
// statement that reads the kept rows of that kind for display.
struct Kind {
  std::string_view name;
  std::string_view display;
};

// One row of the ranking.
struct Ranked {
  std::string kind;
  std::int64_t id = 0;
  double rank = 0;
};

// Every row of the prepared ranking statement, in its order.
CoreResult<std::vector<Ranked>> rank(sql::Statement& ranking, std::string_view match);

// Calls `each(position in ranked, display row)` for every ranked row, kind by
// kind; fails when a ranked row has no display row.
CoreResult<void> for_each_display(const sql::Connection& conn, std::span<const Kind> kinds,
                                  const std::vector<Ranked>& ranked, std::string_view match,
                                  const std::function<void(std::size_t, const sql::Row&)>& each);

// The hits in ranking order, each made by `read(const Ranked&, const Row&)`
// from its ranking row and its display row (whose column 0 is the id).
template <class Read>
auto run(const sql::Connection& conn, sql::Statement& ranking, std::string_view match,
         std::span<const Kind> kinds, Read&& read)
    -> CoreResult<std::vector<std::invoke_result_t<Read, const Ranked&, const sql::Row&>>> {
  using Hit = std::invoke_result_t<Read, const Ranked&, const sql::Row&>;
  return detail::in_transaction(conn, [&]() -> CoreResult<std::vector<Hit>> {
    auto ranked = rank(ranking, match);
    if (!ranked) return fail(ranked.error());
    std::vector<std::optional<Hit>> slots(ranked->size());
    auto shown = for_each_display(conn, kinds, *ranked, match, [&](std::size_t at, const sql::Row& row) {
      slots[at] = read((*ranked)[at], row);
    });
    if (!shown) return fail(shown.error());
    std::vector<Hit> hits;
    hits.reserve(slots.size());
    for (auto& slot : slots) hits.push_back(std::move(*slot));
    return hits;
  });
}

}  // namespace calyra_core::models::ranked_search
