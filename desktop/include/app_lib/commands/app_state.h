// AppState: the one application state, made once at start-up and passed by
// reference to every command body and start-up routine.
//
//   api        the server client of the whole run (copies share its tokens)
//   db         the database slot, shared with the background tasks
//   sync_stop  the stop signal of the running pair of background tasks
//   runtime    where the asynchronous commands and background tasks run
//   tasks      how the pair of background tasks and a single pull are run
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
#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/client.h"
#include "calyra_app_shared/runtime/runtime.h"
#include "calyra_app_shared/runtime/watch.h"
#include "calyra_app_shared/sync_engine/db_slot.h"

namespace app_lib::commands {

using calyra_app_shared::api::ApiClient;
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
// default_background_tasks() wires the sync engine's own; tests give
// their own.
struct BackgroundTasks {
  std::function<void(BackgroundStart)> start_sync_loop;
  std::function<void(BackgroundStart)> start_offline_sweep;
  std::function<calyra_app_shared::api::ApiResult<void>(const ApiClient&, const SharedDbSlot&)> pull;
};

// The sync engine's tasks. Until the engine's pull, loop and sweep are
// built, the two starters start nothing (they only hold their receiver
// until the stop comes, so a stopped pair is still observable) and the pull
// answers success without a request, as a pull over an empty slot does.
BackgroundTasks default_background_tasks();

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

class AppState {
 public:
  AppState(ApiClient api, std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime,
           BackgroundTasks tasks = default_background_tasks());
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  ApiClient api;
  SharedDbSlot db;
  StopSlot sync_stop;
  std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime;
  BackgroundTasks tasks;
  // Held across each account command that changes who is signed in (auth.h).
  std::mutex account_lock;
};

}  // namespace app_lib::commands
