// Handing one device's unsent operations to another as a pull would: each
// through the apply entry, then the page's vault and vault_blob operations
// to the rehydration after a pull and its other deletes to the rebuild after
// them; the sender marks them synced. Test failures are recorded at the
// failing operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calyra_core/sqlite.h"

namespace calyra_app_shared::testing {

// `page` operations at most go in one pull page; the last page may be
// shorter.
void push_ops(const calyra_core::sql::Connection& from, const calyra_core::sql::Connection& to,
              std::size_t page = SIZE_MAX);

}  // namespace calyra_app_shared::testing
