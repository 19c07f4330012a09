// Handing one device's unsent operations to another as a pull would: each
// through the apply entry, then the page's vault and vault_blob operations
// to the rehydration after a pull; the sender marks them synced. Test
// failures are recorded at the failing operation.
#pragma once

#include "calyra_core/sqlite.h"

namespace calyra_app_shared::testing {

void push_ops(const calyra_core::sql::Connection& from, const calyra_core::sql::Connection& to);

}  // namespace calyra_app_shared::testing
