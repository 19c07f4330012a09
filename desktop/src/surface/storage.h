// storage_usage, the one synchronous command whose body belongs to the sync
// engine (storage_breakdown stands with the history module). It is handed
// the database slot only: its body is the sync engine's reading of the
// stored figures, which never fails (null for anything it cannot read).
#pragma once

#include "calyra_app_shared/sync_engine/status.h"
#include "surface/command_row.h"

namespace app_lib::surface {

namespace storage_detail {

inline JsonTextResult storage_usage_of_slot(AppState& state) {
  const auto usage = calyra_app_shared::sync_engine::storage_usage(*state.db);
  return {usage ? calyra_app_shared::api::to_json(*usage) : std::string("null")};
}

}  // namespace storage_detail

inline constexpr CommandRow kStorageRows[] = {
    sync_row<&storage_detail::storage_usage_of_slot>("storage_usage"),
};

}  // namespace app_lib::surface
