// The sync engine's services that need no task runtime, so that the
// browser engine shares them: the diagnostic line (log_sync) and the slot's
// lock with recovery (lock_db).
#pragma once

#include <string_view>

#include "calyra_app_shared/sync_engine/db_slot.h"

namespace calyra_app_shared::sync_engine {

inline constexpr std::string_view kLogTarget = "calyra_app_shared::sync_engine";
inline constexpr std::string_view kPoisonRecovered =
    "db mutex was poisoned by an earlier panic — recovering the guard";

// Writes "[sync] " and the message to the diagnostic log at warning level
// under kLogTarget. Never fails; goes nowhere without a sink.
void log_sync(std::string_view message);
// Whether log_sync would reach a sink, to skip building a message.
bool log_sync_enabled();

// Takes the slot's lock. When an earlier crash marked it broken, writes
// kPoisonRecovered with log_sync (every time) and hands out the guard
// anyway. An empty slot is no error here: callers test it.
DbSlot::Guard lock_db(DbSlot& slot);

}  // namespace calyra_app_shared::sync_engine
