// The vaults of a database the engine closes.
#pragma once

#include "calyra_core/sqlite.h"

namespace calyra_wasm::vaults {

// Locks every vault of the database before it is closed: its keys leave the
// map and its members' plaintext rows are purged (a failure is logged; the
// database closes anyway).
void relock_before_close(const calyra_core::sql::Connection& conn);

}  // namespace calyra_wasm::vaults
