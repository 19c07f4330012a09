// The sync engine's shared services: those of basics.h (the diagnostic
// line, the slot's lock), and waiting for a spawned task so that its crash
// becomes an ordinary error (join_error_message).
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/runtime/task.h"
#include "calyra_app_shared/sync_engine/basics.h"

namespace calyra_app_shared::sync_engine {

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
