// The sync_state key-value store: this device's id, the pull cursor and the
// sync engine's own keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::sync {

// The stored value, or nothing when the key is absent.
CoreResult<std::optional<std::string>> get_sync_state(const sql::Connection& conn, std::string_view key);
// Stores the value, replacing any earlier one.
CoreResult<void> set_sync_state(const sql::Connection& conn, std::string_view key, std::string_view value);
// Removes the key; removing an absent key succeeds.
CoreResult<void> delete_sync_state(const sql::Connection& conn, std::string_view key);

// The pull cursor "last_server_seq": the highest server sequence number
// pulled so far. Absent or unreadable text (anything but an optional sign and
// digits within 64 bits) reads as 0.
CoreResult<std::int64_t> get_last_server_seq(const sql::Connection& conn);
CoreResult<void> set_last_server_seq(const sql::Connection& conn, std::int64_t seq);

// This device's id ("device_id"), a version-4 uuid made and stored on the
// first call and unchanged for the life of the database.
CoreResult<std::string> get_or_create_device_id(const sql::Connection& conn);

}  // namespace calyra_core::sync
