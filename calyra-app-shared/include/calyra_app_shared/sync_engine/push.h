// Sync push: sends the operation log's pending rows to the server in log
// order, in batches within the server's limits, and marks them synced once
// their batch is accepted.
//
// sync_push, step by step (one push at a time per slot: a push that starts
// while another is sending waits for it, DbSlot::lock_push):
//   1. Under the slot's lock: note the slot's generation and user, read the
//      pending rows and this device's id, convert the rows to wire
//      operations and batch them. Rows that can never be sent (an unknown
//      entity type or operation, an operation of 8 MiB of JSON or more) are
//      undeliverable.
//   2. Without any lock: each batch goes out (POST /api/sync/push under the
//      noted user only, request_road.h). An accepted batch is marked synced
//      with its rejected operations and the reported storage usage stored,
//      under the lock and only while the slot still holds the noted
//      generation: after a sign-out (and maybe another sign-in) nothing is
//      marked. The first failed batch ends the sending; it and the later
//      ones stay pending for the next push.
//   3. Over quota (the failed batch's error is QuotaExceeded), the pending
//      deletes that no earlier pending row names (as its entity, in a
//      "…_uuid" member of its value, or as the value of a "…_uuid" field it
//      updates, such as a move) still go out, in batches within the
//      same limits, since deleting is how the user gets under the quota;
//      every other row stays pending in order.
//   4. Undeliverable rows are logged ("dropping undeliverable op — "),
//      marked synced and counted with the server's refusals ("server
//      rejected op — ") into "sync_rejected".
// Returns the number of operations in accepted batches, or the failed
// batch's error (after steps 3 and 4), or a database error at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/client.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/push_batches.h"

namespace calyra_app_shared::sync_engine {

// The push (file comment). Holds the slot's lock only for its database
// steps, never across a request.
api::ApiResult<std::uint64_t> sync_push(const api::ApiClient& api, DbSlot& slot);

}  // namespace calyra_app_shared::sync_engine
