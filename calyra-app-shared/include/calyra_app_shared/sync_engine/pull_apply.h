// The pull's work on the database, free of the server client: applying one
// page of pulled operations and the one-time cursor resets. The desktop's
// pull (pull.h) and the browser engine both apply their pages here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/sync/apply.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/sync_operation.h"

namespace calyra_app_shared::sync_engine {

inline constexpr std::int64_t kSyncEpoch = 9;
// The program's version, sent as client_version and kept to notice updates.
inline constexpr std::string_view kAppVersion = "1.0.10";
// The device id of operations the server makes itself.
inline constexpr std::string_view kServerDeviceId = "server";

// The sync_state keys of the pull (besides the cursor and kSyncUnsupportedKey).
inline constexpr std::string_view kSyncEpochKey = "sync_epoch";
inline constexpr std::string_view kLastAppVersionKey = "last_app_version";
inline constexpr std::string_view kFirstUnsupportedKey = "first_unsupported_seq";

// The applier the pull hands each operation to (the data core's apply
// entry with this dispatcher). Tests pass their own.
using calyra_core::sync::RemoteDispatcher;
RemoteDispatcher default_dispatcher();

// What one page came to.
struct PageCounts {
  std::uint64_t applied = 0;
  std::uint64_t skipped = 0;
  // Of `applied`, those another device (or the server) made: this device's
  // own operations come back in every pull after their push, and applying
  // them again changes nothing this device does not already hold.
  std::uint64_t applied_from_others = 0;
};

// What apply_pulled_ops needs besides the page.
struct PageContext {
  std::string_view device_id;  // this device's: its own echoed operations get no history row
  bool cursor_was_zero = false;
  RemoteDispatcher dispatch = nullptr;
};

// Applies one page in order, in one transaction, each operation in a
// savepoint of its own:
//   - an unknown entity type is skipped (noted by note_first_unsupported,
//     logged, no history row);
//   - an operation the applier does not take (an unknown update field) is
//     skipped, noted and logged with its field (None or Some("field"));
//   - an operation the applier fails on is logged and passed over, its
//     writes undone;
//   - every operation but the unknown types gets its history row, except
//     the server's own seed ("server", a timestamp beginning "1970-01-01")
//     and this device's own operations echoed back; a failed row is logged.
// Then the vault operations go to vaults::rehydrate_after_pull and the
// uuids of the other deletes to vaults::rebuild_after_plaintext_deletes (a
// failure of either is logged, and what it did before the failure stays),
// the cursor moves (cursor_after_page), and the skipped count is stored under
// "sync_unsupported" when there was one or the cursor was 0.
// A failure of the database itself (CoreError::is_transient) anywhere, or
// any error of the bookkeeping, rolls the whole page back and is returned.
calyra_core::CoreResult<PageCounts> apply_pulled_ops(const calyra_core::sql::Connection& conn,
                                                     const std::vector<calyra_sync::SyncOperation>& ops,
                                                     std::int64_t latest_seq, const PageContext& context);

// Where a page leaves the cursor: its latest_seq, but never past the highest
// sequence number among its operations (the cursor as it was when none
// carries one), so a latest_seq beyond what the page carried leads to another
// page from there rather than a jump over operations never received. A
// latest_seq below them still wins, as the server's own rewind.
std::int64_t cursor_after_page(const std::vector<calyra_sync::SyncOperation>& ops, std::int64_t latest_seq,
                               std::int64_t cursor);

// One pull answer as a page of the pull: stores the storage usage it
// reports, then applies its operations (apply_pulled_ops); a page with
// skipped operations is logged. The desktop's pull and the browser engine's
// both apply their pages here.
calyra_core::CoreResult<PageCounts> apply_pull_answer(const calyra_core::sql::Connection& conn,
                                                      const calyra_sync::PullResponse& answer,
                                                      const PageContext& context);

// Stores `seq` (0 when absent or not above 0) under "first_unsupported_seq"
// unless it holds a valid integer no greater than it.
calyra_core::CoreResult<void> note_first_unsupported(const calyra_core::sql::Connection& conn,
                                                     std::optional<std::int64_t> seq);

// Once per epoch change: unless "sync_epoch" holds 9 or more, rewinds the
// cursor to 0, stores "0" under "sync_unsupported", forgets
// "first_unsupported_seq" and stores "9".
calyra_core::CoreResult<void> migrate_sync_epoch(const calyra_core::sql::Connection& conn);

// Once per program version: unless "last_app_version" is "1.0.10", rewinds
// the cursor to just before the first skipped operation (when one is
// remembered), resets "sync_unsupported" to "0", forgets it, and stores
// "1.0.10".
calyra_core::CoreResult<void> replay_skipped_ops(const calyra_core::sql::Connection& conn);

// "None" or "Some(\"field\")", as the skipped-field line shows it.
std::string field_debug_text(const std::optional<std::string>& field);

}  // namespace calyra_app_shared::sync_engine
