// The sync engine's shared services: the diagnostic line (log_sync), the
// slot's lock with recovery (lock_db), and waiting for a spawned task so
// that its crash becomes an ordinary error (join_error_message).
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/runtime/task.h"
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

// Waits for the task. Its own result comes back unchanged; a crash or a
// cancellation becomes an error whose text is the name, " crashed: " and
// the task's message (runtime/task.h).
template <class T>
api::ApiResult<T> join_error_message(std::string_view name, runtime::TaskHandle<api::ApiResult<T>>& handle) {
  auto joined = handle.join();
  if (!joined) {
    return calyra::unexpected(api::ApiError::message(fmt::format("{} crashed: {}", name, joined.error().message)));
  }
  return std::move(*joined);
}

}  // namespace calyra_app_shared::sync_engine
