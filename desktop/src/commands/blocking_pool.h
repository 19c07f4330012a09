// Running one step of a command body on the runtime's blocking pool, so that
// file work, dialogs and conversions never hold a worker of the runtime or
// the shell's loop while they wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"

namespace app_lib::commands::detail {

// The answer of a step whose task crashed, where the command gives no more.
inline constexpr std::string_view kBackgroundTaskFailed = "background task failed";

// What a step answers: its job's CommandResult as it is, any other value
// wrapped in one.
template <class T>
struct StepResult {
  using type = CommandResult<T>;
};
template <class T>
struct StepResult<CommandResult<T>> {
  using type = CommandResult<T>;
};

// Runs `job` on the runtime's blocking pool and waits for it. A job that
// crashed or never ran answers `failed` (the runtime's own text, e.g.
// "task was cancelled", when none is given); a job that fails with a text
// answers that text.
template <class F>
auto on_blocking_pool(AppState& state, F job, std::optional<std::string_view> failed = std::nullopt) ->
    typename StepResult<std::invoke_result_t<F&>>::type {
  auto joined = state.runtime->spawn_blocking(std::move(job)).join();
  if (!joined) return std::unexpected(failed ? std::string(*failed) : joined.error().message);
  return std::move(*joined);
}

}  // namespace app_lib::commands::detail
