/*
 * Hands the connection to the shared relock step and turns a failure into a logged warning, as the
 * void return leaves the caller nothing to check.
 */
#include "vaults.h"

#include "calyra_app_shared/diagnostics.h"
#include "calyra_app_shared/vaults/lifecycle.h"

namespace calyra_wasm::vaults {

namespace diagnostics = calyra_app_shared::diagnostics;

void relock_before_close(const calyra_core::sql::Connection& conn) {
  auto relocked = calyra_app_shared::vaults::relock_all(conn);
  if (!relocked) {
    diagnostics::write(diagnostics::Level::Warning, "calyra_wasm",
                       "relock before closing the database failed: " + relocked.error().display());
  }
}

}  // namespace calyra_wasm::vaults
