// One full-text search over every searchable kind of entity, ranked by bm25
// across kinds, with a LIKE form for a database whose FTS5 tables cannot be
// used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models {

// At most this many terms of a query reach the index; the rest are ignored.
inline constexpr std::size_t kMaxQueryTerms = 32;

// The FTS5 MATCH text for a user's query: each white-space separated term
// quoted as an FTS5 string (so no query syntax reaches the index), the last
// one a prefix, all joined by spaces (an AND). Nothing when there is no term.
//
// Whatever the text, the work stays bounded: a NUL counts as white space (it
// would end FTS5's reading of the query), a term seen before is dropped (it
// cannot narrow an AND), and only the first kMaxQueryTerms - 1 distinct
// terms are kept before the last one, which stays the prefix term.
std::optional<std::string> fts_query(std::string_view text);

}  // namespace calyra_core::models

namespace calyra_core::models::global_search {

struct SearchHit {
  std::string kind;  // note_page, note_block, task, task_list, event, saved_page, project, project_item, email_message
  std::int64_t id = 0;
  std::string uuid;
  std::string title;
  std::string snippet;
  double rank = 0;  // bm25, lower is better; 0.0 or 1.0 in the LIKE form
  std::string context;  // the container's display name, or ''
  std::int64_t parent_id = 0;
  std::string parent_uuid;
  std::string extra;  // event start, page URL, mail date, or ''
};

inline constexpr int kMaxHits = 60;

// At most 60 hits, best first. An empty or white-space-only query returns
// nothing without touching the database.
CoreResult<std::vector<SearchHit>> search(const sql::Connection& conn, std::string_view query);

// The ranking of the full-text form: kind, id and bm25 rank of the 60 best
// live matches (?1 = the MATCH text), before any row is read for display.
// Exposed as the benchmark's lower bound.
std::string_view ranking_statement();
std::string_view like_statement();

}  // namespace calyra_core::models::global_search
