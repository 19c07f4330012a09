// Sync pull: fetches the operations the server recorded after this device's
// cursor, page by page, and applies each one to the local tables.
//
// sync_pull, step by step:
//   1. Under the slot's lock: note the slot's generation and user, then the
//      two one-time resets (migrate_sync_epoch, replay_skipped_ops) and this
//      device's id. No database open: nothing is done.
//   2. At most kMaxPullPages times: read the cursor under the lock, send
//      {device_id, last_seq, "1.0.10", platform_name(), host name} (POST
//      /api/sync/pull under the noted user, without any lock), then under
//      the lock store the reported storage usage and apply the page
//      (apply_pulled_ops). The next page is asked for only when this one had
//      operations and moves the cursor past the one sent (cursor_after_page:
//      never beyond the operations it carried). That request goes out (from
//      that cursor) while the page applies, one at most in flight; its
//      answer is used only if the stored cursor then reads the same, else it
//      is dropped and the cursor as stored is sent, so what is applied and
//      asked for is as without it.
//   Whenever the slot no longer holds the noted generation (a sign-out, or
//   another user signed in meanwhile) the pull stops at once: the page in
//   hand is not applied and nothing more is stored, so one user's changes
//   never land in another user's database.
//
// A page is applied in one transaction and each operation in a savepoint of
// its own, so an operation that is skipped leaves none of its writes, and a
// failure of the database itself (busy, locked, full, I/O) rolls the whole
// page back with the cursor before it: the page is fetched again next time
// instead of being lost. The transaction holds the write lock from its
// start, so another program's write to the file is waited out rather than
// failing the page.
//
// The outcome carries the number of operations applied even when the pull
// ended with an error, since pages applied before the error stay applied and
// the window should show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/client.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/pull_apply.h"
#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync/pull.h"

namespace calyra_app_shared::sync_engine {

inline constexpr int kMaxPullPages = 500;
struct PullOutcome {
  std::uint64_t applied = 0;              // operations applied, also before an error
  std::uint64_t applied_from_others = 0;  // of those, the ones this device did not make (PageCounts)
  std::optional<api::ApiError> error;     // why the pull ended early
};

// The pull (file comment). Holds the slot's lock only for its database
// steps, never across a request.
PullOutcome sync_pull(const api::ApiClient& api, DbSlot& slot, RemoteDispatcher dispatch = default_dispatcher());

}  // namespace calyra_app_shared::sync_engine
