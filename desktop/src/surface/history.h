// The history feed and the search commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kHistoryRows[] = {
    sync_row<kNotInThisBuild>("entity_history", str("uuid"), opt_i64("beforeId"), i64("limit")),
    sync_row<kNotInThisBuild>("history_feed", opt_i64("beforeId"), i64("limit"), strs("entityTypes")),
    sync_row<kNotInThisBuild>("search_all", str("query")),
    sync_row<kNotInThisBuild>("search_notes", str("query")),
};

}  // namespace app_lib::surface
