// The key of a link made or removed here is settled as the devices that
// apply its operation settle it (calyra_sync_engine::link_key), so the
// device that makes the edit keeps the live link the others keep.
#pragma once

#include <string_view>

#include "calyra_app_shared/mutations/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync_engine/link_key.h"

namespace calyra_app_shared::mutations {

// Settles the key of the link `uuid` once its operation is recorded.
MutationResult<void> settle_link_key(const calyra_core::sql::Connection& conn,
                                     calyra_sync_engine::link_key::Family family, std::string_view uuid);

}  // namespace calyra_app_shared::mutations
