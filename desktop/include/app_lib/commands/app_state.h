// AppState: the one application state, made once at start-up and passed by
// reference to every command body and start-up routine.
//
//   api        the server client of the whole run (copies share its tokens)
//   db         the database slot, shared with the background tasks
//   sync_stop  the stop signal of the running pair of background tasks
//   runtime    where the asynchronous commands and background tasks run
//   tasks      how the pair of background tasks and a single pull are run
//   updater    the updater's settings and its pending update
//   open_failure  why the signed-in user's database did not open, if it did not
//
// sync_stop has its own lock, held only to put, take or signal the sender;
// it is never held together with the slot's lock.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/updater_state.h"
#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/client.h"
#include "calyra_app_shared/runtime/runtime.h"
#include "calyra_app_shared/runtime/watch.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/sync_loop.h"

namespace app_lib::commands {

using calyra_app_shared::api::ApiClient;
using calyra_app_shared::sync_engine::PullOutcome;
using calyra_app_shared::sync_engine::SharedDbSlot;
using StopSender = calyra_app_shared::runtime::watch::Sender<bool>;
using StopReceiver = calyra_app_shared::runtime::watch::Receiver<bool>;

// What one background task of a pair is given when it starts. Each task
// gets its own copy and its own receiver of the pair's stop signal.
struct BackgroundStart {
  ApiClient api;
  std::shared_ptr<AppHandle> app;  // sends "sync-status" and "changed"
  SharedDbSlot db;
  std::filesystem::path data_root;  // the data directory of the store name
  StopReceiver stop;
  std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime;
};

// The sync loop, the offline-cache sweep and the single pull of sync_now,
// as start_sync_loop and sync_now call them. The loop and the sweep are
// spawned by these functions and not awaited: each must return at once.
// The pull runs as its own task on the runtime and is awaited: the
// operations it applied and its error, if any. default_background_tasks()
// wires the sync engine's own; tests give their own.
struct BackgroundTasks {
  std::function<void(BackgroundStart)> start_sync_loop;
  std::function<void(BackgroundStart)> start_offline_sweep;
  std::function<PullOutcome(calyra_app_shared::runtime::Runtime&, const ApiClient&, const SharedDbSlot&)> pull;
};

// The sync engine's tasks: sync_loop (its statuses through
// emit_sync_status, its changes as the event "changed" with payload null),
// offline_cache_sweep over the data root, and spawn_sync_pull (task "sync
// pull"). The tasks hold the runtime by pointer and the application handle
// weakly, so that none of them is ever the last owner of either. The loop
// waits `sync_interval` between passes (the test bridge shortens it).
BackgroundTasks default_background_tasks(
    calyra_app_shared::runtime::Duration sync_interval = calyra_app_shared::sync_engine::kPassInterval);

// The lock around the stop sender of the running pair.
class StopSlot {
 public:
  // Puts `sender` in; an older sender still there is dropped, which ends
  // its pair.
  void replace(StopSender sender);
  // Takes the sender out, leaving nothing, sends true to its receivers and
  // drops it; nothing when no pair runs. Does not wait for the tasks.
  void stop();
  bool holds_sender() const;

 private:
  mutable std::mutex mutex_;
  std::optional<StopSender> sender_;
};

// Why the last try to open the signed-in user's database failed: its
// reason and the file's path, or none. Any thread may read or replace it.
class OpenFailureSlot {
 public:
  void set(std::optional<std::string> failure);
  std::optional<std::string> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> failure_;
};

class AppState {
 public:
  AppState(ApiClient api, std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime,
           BackgroundTasks tasks = default_background_tasks());
  // Stops the running pair first: the runtime goes before sync_stop, and
  // destroying it waits for the tasks, which end only on their signal.
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  ApiClient api;
  SharedDbSlot db;
  StopSlot sync_stop;
  std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime;
  BackgroundTasks tasks;
  UpdaterState updater;
  // Held across each account command that changes who is signed in (auth.h).
  std::mutex account_lock;
  // Set by open_database when it fails and cleared when it succeeds: while
  // the session stands, current_auth answers it rather than an account
  // whose data are missing.
  OpenFailureSlot open_failure;
};

}  // namespace app_lib::commands
