// The history feed, the search across every domain and the local storage
// breakdown.
#pragma once

#include "app_lib/commands/history.h"
#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kHistoryRows[] = {
    sync_row<&commands::entity_history>("entity_history", str("uuid"), opt_i64("beforeId"), i64("limit")),
    sync_row<&commands::history_feed>("history_feed", opt_i64("beforeId"), i64("limit"), strs("entityTypes")),
    sync_row<&commands::search_all>("search_all", str("query")),
    sync_row<&commands::storage_breakdown>("storage_breakdown"),
};

}  // namespace app_lib::surface
