// The sync operations only the engine has: the web client talks to the
// server itself and hands the engine what it sent and received. Each is the
// desktop sync engine's database step (calyra_app_shared/sync_engine), not a
// second implementation of it.
//
//   pendingPush   {"dropped": [row ids], "chunks": [{"request": push
//                 request, "ids": [row ids]}]}: the pending rows as the
//                 desktop's push batches them; "dropped" are the rows that
//                 can never be sent (to be marked synced and counted as
//                 rejected, as the desktop does)
//   applyPull     one pull answer's text, applied as the desktop applies a
//                 page; answers {"applied", "skipped"}
//   syncWarning   the desktop's standing sync warning, or none
//   storageUsage  the recorded usage {usage_bytes, quota_bytes}, or none
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "dto.h"

namespace calyra_wasm::sync {

using calyra_app_shared::local::Answer;
using calyra_core::sql::Connection;

Answer<std::string> device_id(const Connection& conn);
Answer<std::int64_t> last_seq(const Connection& conn);
Answer<std::monostate> set_last_seq(const Connection& conn, std::int64_t seq);
Answer<JsonText> pending_push(const Connection& conn);
Answer<std::monostate> mark_synced(const Connection& conn, std::vector<std::int64_t> ids);
Answer<PullAppliedDto> apply_pull(const Connection& conn, std::string answer);
Answer<std::monostate> record_rejected(const Connection& conn, std::int64_t count);
Answer<std::monostate> record_storage_usage(const Connection& conn, std::optional<std::int64_t> usage_bytes,
                                            std::optional<std::int64_t> quota_bytes);
Answer<std::optional<std::string>> sync_warning(const Connection& conn);
Answer<std::optional<JsonText>> storage_usage(const Connection& conn);

// The one-time cursor resets the desktop runs before each pull, run when
// the engine opens a database (the web client pulls only after it).
calyra_core::CoreResult<void> prepare_sync(const Connection& conn);

}  // namespace calyra_wasm::sync
