// Search inside the notes: pages by title and blocks by their plain text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::note_search {

struct NoteSearchHit {
  std::string page_uuid;  // the page to open: the page itself, or the block's page
  std::string page_title;
  std::optional<std::string> block_uuid;  // absent for a hit on the page title
  std::string snippet;
  double rank = 0;  // bm25, lower is better; 0.0 or 1.0 in the LIKE form
};

inline constexpr int kMaxHits = 40;

// At most 40 hits, best first; an empty query returns nothing without
// touching the database.
CoreResult<std::vector<NoteSearchHit>> search(const sql::Connection& conn, std::string_view query);

}  // namespace calyra_core::models::note_search
