// The history feed, one entity's activity, the global search and the local
// storage breakdown. None of them writes anything.
//
// The history bodies pass the cursor, the limit and the kinds on to the
// model, which clamps the limit to 1..500 and reduces each kind to
// [a-z0-9_] ("Task" becomes "ask" and matches nothing); the search passes
// the query as typed. The rows come back in the model's order.
//
// storage_breakdown measures the database while it holds the slot, releases
// it, and only then reads the signed-in user's id from the client's tokens
// and adds the sizes of the offline copies ("*.mhtml", the extension in
// lower case exactly, directly in the user's pages folder) to "reading".
// Without a sign-in, a data directory or a readable folder it answers the
// database's categories alone; only the database step can fail.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/history.h"
#include "calyra_core/models/global_search.h"
#include "calyra_core/models/history.h"

namespace app_lib::commands {

using calyra_app_shared::local::HistoryEntryDto;
using calyra_app_shared::local::SearchHitDto;

// History rows with an id below `before_id` (no bound when absent), newest
// first, at most `limit`, of the given kinds (every kind when none is left).
CommandResult<std::vector<HistoryEntryDto>> history_feed(AppState& state, std::optional<std::int64_t> before_id,
                                                         std::int64_t limit, std::vector<std::string> entity_types);
// The same paging over the rows whose entity or scope is `uuid`.
CommandResult<std::vector<HistoryEntryDto>> entity_history(AppState& state, std::string uuid,
                                                           std::optional<std::int64_t> before_id, std::int64_t limit);
// At most 60 hits, best first; an empty query finds nothing.
CommandResult<std::vector<SearchHitDto>> search_all(AppState& state, std::string query);
// Category name -> bytes, as a JSON object of integers.
CommandResult<nlohmann::json> storage_breakdown(AppState& state);

}  // namespace app_lib::commands
