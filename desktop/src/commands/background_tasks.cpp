// The sync engine's background tasks as start_sync_loop runs them.
//
// The engine's pull, its loop and the offline-cache sweep are not part of
// the program yet; until they are, the starters run a task that only waits
// for its stop signal, and the pull of sync_now answers success without a
// request. Wiring them in changes this file alone.
#include "app_lib/commands/app_state.h"

namespace app_lib::commands {

namespace {

void start_idle_task(BackgroundStart start) {
  auto runtime = std::move(start.runtime);
  if (!runtime) return;
  // The task holds the clock, never the runtime: a task must not be the last
  // owner of the pool it runs on.
  runtime->spawn([stop = std::move(start.stop), clock = runtime->shared_clock()]() mutable {
    stop.wait_changed(*clock);
    return 0;
  });
}

}  // namespace

BackgroundTasks default_background_tasks() {
  return BackgroundTasks{
      .start_sync_loop = start_idle_task,
      .start_offline_sweep = start_idle_task,
      .pull = [](const ApiClient&, const SharedDbSlot&) -> calyra_app_shared::api::ApiResult<void> { return {}; },
  };
}

}  // namespace app_lib::commands
