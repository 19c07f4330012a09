// The sync engine's background tasks as start_sync_loop and sync_now run
// them: the sync loop, the offline-cache sweep and the single pull.
//
// A task never owns what it runs on. It holds the runtime by pointer, not
// by the shared pointer it was given: a task holding the last owner would
// destroy its own pool from one of the pool's threads. The runtime outlives
// every task, since destroying it waits for the running ones, and the pair
// ends once the stop signal is sent or its sender dropped (the state does
// that before its runtime goes). The application handle is held weakly for
// the same reason (the shell's handle owns the state): a status or change
// that comes after the window is gone goes nowhere.
#include <memory>
#include <utility>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/session.h"
#include "calyra_app_shared/sync_engine/offline_cache.h"
#include "calyra_app_shared/sync_engine/sync_loop.h"

namespace app_lib::commands {

namespace {

namespace engine = calyra_app_shared::sync_engine;

constexpr std::string_view kChangedEvent = "changed";

void start_loop(BackgroundStart start, calyra_app_shared::runtime::Duration interval) {
  auto* runtime = start.runtime.get();
  if (runtime == nullptr) return;
  std::weak_ptr<AppHandle> app = start.app;
  engine::ChangedCallback on_changed = [app] {
    if (auto shell = app.lock()) shell->emit(kChangedEvent, "null");
  };
  engine::StatusCallback on_status = [app](SyncStatus status) {
    if (auto shell = app.lock()) emit_sync_status(*shell, std::move(status));
  };
  runtime->spawn([runtime, api = std::move(start.api), db = std::move(start.db), stop = std::move(start.stop),
                  on_changed = std::move(on_changed), on_status = std::move(on_status), interval]() mutable {
    engine::sync_loop(*runtime, std::move(api), std::move(db), std::move(stop), std::move(on_changed),
                      std::move(on_status), engine::default_dispatcher(), interval);
    return 0;
  });
}

void start_sweep(BackgroundStart start) {
  auto* runtime = start.runtime.get();
  if (runtime == nullptr) return;
  runtime->spawn([runtime, api = std::move(start.api), root = std::move(start.data_root), db = std::move(start.db),
                  stop = std::move(start.stop)]() mutable {
    engine::offline_cache_sweep(*runtime, std::move(api), std::move(root), std::move(db), std::move(stop));
    return 0;
  });
}

PullOutcome pull_once(calyra_app_shared::runtime::Runtime& runtime, const ApiClient& api, const SharedDbSlot& db) {
  return engine::spawn_sync_pull(runtime, api, db);
}

}  // namespace

BackgroundTasks default_background_tasks(calyra_app_shared::runtime::Duration sync_interval) {
  return BackgroundTasks{
      .start_sync_loop = [sync_interval](BackgroundStart start) { start_loop(std::move(start), sync_interval); },
      .start_offline_sweep = start_sweep,
      .pull = pull_once,
  };
}

}  // namespace app_lib::commands
