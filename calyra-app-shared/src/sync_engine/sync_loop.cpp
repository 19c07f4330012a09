/*
 * Runs a push and then a pull at a fixed interval until a stop signal, an expired session or a
 * swapped database ends the loop. Each turn waits for the timer or the stop, reports that syncing
 * has begun, runs one sync_pass and passes its result to the callbacks. The push and the pull are
 * spawned tasks, each joined before the next step, so a pass blocks its caller. The slot's
 * generation ties the work to one database: the loop and the pass both compare it with the value
 * they read at their start.
 */
#include "calyra_app_shared/sync_engine/sync_loop.h"

#include <random>

#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/sync_engine/services.h"

namespace calyra_app_shared::sync_engine {
namespace {

using runtime::watch::Wait;

// Whether the timer wins when the stop and the timer are both ready: a coin
// toss, so that neither is preferred.
bool timer_wins_tie() {
  thread_local std::minstd_rand coin{std::random_device{}()};
  return (coin() & 1U) != 0;
}

class Loop {
 public:
  Loop(runtime::Runtime& runtime, api::ApiClient api, SharedDbSlot db, runtime::watch::Receiver<bool> stop,
       ChangedCallback on_changed, StatusCallback on_status, RemoteDispatcher dispatch, runtime::Duration interval)
      : runtime_(runtime),
        api_(std::move(api)),
        db_(std::move(db)),
        stop_(std::move(stop)),
        on_changed_(std::move(on_changed)),
        on_status_(std::move(on_status)),
        dispatch_(dispatch),
        interval_(interval) {}

  void run() {
    // Read once, before the first wait, so that a database swapped in during a later wait ends the
    // loop before another pass touches it.
    const std::uint64_t generation = db_->generation();
    while (wait_for_timer()) {
      if (db_->generation() != generation) return;  // belongs to a user who is gone
      if (!pass()) return;
      if (stop_seen_) return;
    }
  }

 private:
  // Step 1: true when the timer fired first. A stop that came at the same
  // moment and lost the toss ends the loop after the pass.
  bool wait_for_timer() {
    if (stop_seen_) return false;
    const auto deadline = runtime_.clock().now() + interval_;
    const Wait waited = stop_.wait_changed_until(runtime_.clock(), deadline);
    // Any outcome but a timeout counts as a stop, and has_changed() catches one that came just as
    // the wait timed out. The clock is read again for the reverse case, a stop that woke the wait
    // at or past the deadline.
    const bool stopped = waited != Wait::TimedOut || stop_.has_changed();
    const bool timer_due = waited == Wait::TimedOut || runtime_.clock().now() >= deadline;
    if (!stopped) return true;
    if (timer_due && timer_wins_tie()) {
      stop_seen_ = true;
      return true;
    }
    return false;
  }

  // Step 2 and 3: whether the loop goes on.
  bool pass() {
    on_status_(SyncStatus{SyncStatusKind::Syncing, load_sync_status(*db_)});
    SyncPassResult result = sync_pass(runtime_, api_, db_, dispatch_);
    if (result.push_error) log_sync("periodic push failed: " + result.push_error->display());
    if (result.pull_error) log_sync("periodic pull failed: " + result.pull_error->display());
    // Checked before the callbacks below, so that neither the changes nor the final status of this
    // pass is reported once the slot holds another database.
    if (result.slot_changed) {
      log_sync("database changed during the pass — stopping sync loop");
      return false;
    }
    if (result.applied > 0) on_changed_();
    const bool signed_out = result.status.kind == SyncStatusKind::SignedOut;
    on_status_(std::move(result.status));
    if (signed_out) {
      log_sync("session expired — stopping sync loop until re-login");
      return false;
    }
    return true;
  }

  runtime::Runtime& runtime_;
  api::ApiClient api_;
  SharedDbSlot db_;
  runtime::watch::Receiver<bool> stop_;
  ChangedCallback on_changed_;
  StatusCallback on_status_;
  RemoteDispatcher dispatch_;
  runtime::Duration interval_;
  bool stop_seen_ = false;
};

}  // namespace

api::ApiResult<std::uint64_t> spawn_sync_push(runtime::Runtime& runtime, const api::ApiClient& api,
                                              const SharedDbSlot& db) {
  auto handle = runtime.spawn([api, db]() { return sync_push(api, *db); });
  return join_error_message(kPushTaskName, handle);
}

PullOutcome spawn_sync_pull(runtime::Runtime& runtime, const api::ApiClient& api, const SharedDbSlot& db,
                            RemoteDispatcher dispatch) {
  auto handle =
      runtime.spawn([api, db, dispatch]() { return api::ApiResult<PullOutcome>(sync_pull(api, *db, dispatch)); });
  auto joined = join_error_message(kPullTaskName, handle);
  // An error from the join becomes a pull that applied nothing, so callers find every pull failure
  // in the same field.
  if (!joined) return PullOutcome{0, 0, std::move(joined).error()};
  return std::move(*joined);
}

SyncPassResult sync_pass(runtime::Runtime& runtime, const api::ApiClient& api, const SharedDbSlot& db,
                         RemoteDispatcher dispatch) {
  const std::uint64_t generation = db->generation();
  SyncPassResult result;
  // A failed push does not hold back the pull; both errors are kept and weighed together in the
  // status.
  if (auto pushed = spawn_sync_push(runtime, api, db); !pushed) result.push_error = std::move(pushed).error();
  PullOutcome pulled = spawn_sync_pull(runtime, api, db, dispatch);
  result.applied = pulled.applied;
  result.pull_error = std::move(pulled.error);
  result.status = sync_status_message(result.push_error, result.pull_error, load_sync_status(*db));
  // Compared last, so that a swap at any point of the pass, the reading of the status included, is
  // flagged.
  result.slot_changed = db->generation() != generation;
  return result;
}

void sync_loop(runtime::Runtime& runtime, api::ApiClient api, SharedDbSlot db, runtime::watch::Receiver<bool> stop,
               ChangedCallback on_changed, StatusCallback on_status, RemoteDispatcher dispatch,
               runtime::Duration interval) {
  Loop(runtime, std::move(api), std::move(db), std::move(stop), std::move(on_changed), std::move(on_status),
       dispatch, interval)
      .run();
}

}  // namespace calyra_app_shared::sync_engine
