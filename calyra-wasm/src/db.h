// The engine's open databases: one per CalyraDb, named by a handle the page
// keeps. Opening brings the schema up to date and prepares the file as the
// desktop prepares a user's database (every vault locked, a fresh file's
// seeded Inbox dropped) and runs the pull's one-time cursor resets; freeing
// locks every vault again, so no key and no plaintext outlives the instance.
// The vault keys live in the vault code's one map of unlocked keys, which
// the database's vault operations fill and empty.
#pragma once

#include <cstdint>
#include <string>

#include "calyra_core/expected.h"
#include "calyra_core/sqlite.h"

namespace calyra_wasm::db {

// A handle > 0, or the error text.
calyra::expected<std::int32_t, std::string> open(const std::string& path);
// The open database of the handle, or null.
const calyra_core::sql::Connection* get(std::int32_t handle);
// Closes it; an unknown handle is ignored.
void free(std::int32_t handle);

}  // namespace calyra_wasm::db
