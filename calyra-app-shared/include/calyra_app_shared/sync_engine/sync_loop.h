// The sync loop: while a user is signed in, one background task pushes the
// local operations, pulls the other devices' ones and reports how syncing
// stands, every 15 seconds. It knows nothing of the window: its starter
// hands it two callbacks and turns them into the "changed" and
// "sync-status" events.
//
// Starting it (the starter's side):
//   auto [stop_tx, stop_rx] = runtime::watch::channel(false);
//   // keep stop_tx in the application state; send(true) or drop it to stop
//   runtime.spawn([&runtime, api, slot, rx = std::move(stop_rx), on_changed, on_status]() mutable {
//     sync_loop(runtime, std::move(api), std::move(slot), std::move(rx), on_changed, on_status);
//     return 0;
//   });
//
// sync_loop, step by step:
//   1. Wait 15 s, or until the stop channel reports a value or closes; when
//      both are ready at once either may win (no preference). A stop ends
//      the loop. The stop is seen only while waiting: a pass under way runs
//      to its end and the loop ends right after it.
//   2. A pass: on_status(syncing, the standing warning), then sync_pass; then
//      on_changed when the pull applied anything (also when it failed later
//      on), then on_status(the pass's status).
//   3. A pass whose status is signed_out ends the loop, after it was
//      reported. A pass during which the slot's content was replaced or
//      emptied (a sign-out, another sign-in) reports nothing more and ends
//      the loop: its outcome belongs to the previous user.
//   4. Otherwise the next wait starts from the end of this pass, so two
//      passes are never less than 15 s apart.
// Both callbacks run on the loop's task, in the order of step 2.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/client.h"
#include "calyra_app_shared/runtime/runtime.h"
#include "calyra_app_shared/runtime/watch.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/status.h"

namespace calyra_app_shared::sync_engine {

inline constexpr std::chrono::seconds kPassInterval{15};
// The names a crash inside the push or the pull task is reported under.
inline constexpr std::string_view kPushTaskName = "sync push";
inline constexpr std::string_view kPullTaskName = "sync pull";

// Called when a pull applied at least one operation.
using ChangedCallback = std::function<void()>;
// Called with each new sync status.
using StatusCallback = std::function<void(SyncStatus)>;

// Runs sync_push as a task of its own on `runtime` (with its own copy of the
// client and of the slot reference) and waits for it: the number of
// operations pushed, or its error; a crash becomes "sync push crashed: …".
api::ApiResult<std::uint64_t> spawn_sync_push(runtime::Runtime& runtime, const api::ApiClient& api,
                                              const SharedDbSlot& db);

// The same for sync_pull: the operations applied and the error, if any; a
// crash becomes "sync pull crashed: …" with nothing applied.
PullOutcome spawn_sync_pull(runtime::Runtime& runtime, const api::ApiClient& api, const SharedDbSlot& db,
                            RemoteDispatcher dispatch = default_dispatcher());

// What one pass came to.
struct SyncPassResult {
  SyncStatus status;  // from both outcomes and the standing warning after the pass
  std::optional<api::ApiError> push_error;
  std::optional<api::ApiError> pull_error;
  std::uint64_t applied = 0;  // operations the pull applied, also before an error
  bool slot_changed = false;  // the slot's content was replaced or emptied meanwhile
};

// One push and then one pull (a failed push does not stop the pull) and the
// status they come to (sync_status_message). Emits and logs nothing; the
// loop and a sync on demand report it their own way.
SyncPassResult sync_pass(runtime::Runtime& runtime, const api::ApiClient& api, const SharedDbSlot& db,
                         RemoteDispatcher dispatch = default_dispatcher());

// The loop (file comment). Returns when it ends; never fails: every error of
// a pass goes to the log and into the status. Waits on the runtime's clock,
// `interval` between passes (shorter only where tests drive a whole
// program and cannot wait 15 s for each pass).
void sync_loop(runtime::Runtime& runtime, api::ApiClient api, SharedDbSlot db, runtime::watch::Receiver<bool> stop,
               ChangedCallback on_changed, StatusCallback on_status, RemoteDispatcher dispatch = default_dispatcher(),
               runtime::Duration interval = kPassInterval);

}  // namespace calyra_app_shared::sync_engine
