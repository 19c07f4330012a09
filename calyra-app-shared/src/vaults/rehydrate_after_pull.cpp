/*
 * Reports success at once, reading neither the connection nor the operations it is handed.
 */
#include "calyra_app_shared/vaults/rehydrate_after_pull.h"

namespace calyra_app_shared::vaults {

calyra_core::CoreResult<void> rehydrate_after_pull(const calyra_core::sql::Connection&,
                                                   std::span<const calyra_sync::SyncOperation>) {
  return {};
}

}  // namespace calyra_app_shared::vaults
