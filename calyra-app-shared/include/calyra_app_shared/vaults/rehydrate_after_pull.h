// Bringing pulled vault data into the plaintext tables.
//
// The pull hands over, once per page and only when there are any, the
// page's operations on vaults and vault blobs, in pull order, after every
// operation of the page was applied. For each vault that is unlocked on this
// device the plaintext rows are brought in line with the pulled blobs.
//
// No vault is ever unlocked in this build yet, so there is nothing to bring
// in line: it succeeds at once and touches nothing.
#pragma once

#include <span>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync/sync_operation.h"

namespace calyra_app_shared::vaults {

calyra_core::CoreResult<void> rehydrate_after_pull(const calyra_core::sql::Connection& conn,
                                                   std::span<const calyra_sync::SyncOperation> vault_ops);

}  // namespace calyra_app_shared::vaults
