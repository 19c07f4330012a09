// Sync status: how syncing stands, as the web interface's "sync-status"
// event carries it, and the standing warnings kept in sync_state.
//
// Kinds and their texts: idle, syncing, offline, signed_out,
// security_error, unverified, over_quota. For offline and the four error
// kinds the warning is the user's message of sync_status_message; for idle
// and syncing it is the standing warning of load_sync_status, or none.
// error: nothing can sync at all (no database open); the warning says why.
//
// Keys of sync_state read here (written by the push and the pull):
//   "sync_unsupported", "sync_rejected"     counts, read by read_count
//   "storage_usage_bytes", "storage_quota_bytes"   read by read_storage
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/api/account_records.h"
#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/sync_engine/db_slot.h"

namespace calyra_app_shared::sync_engine {

enum class SyncStatusKind { Idle, Syncing, Offline, SignedOut, SecurityError, Unverified, OverQuota, Error };

// "idle", "syncing", "offline", "signed_out", "security_error",
// "unverified", "over_quota", "error".
std::string_view to_text(SyncStatusKind kind);

struct SyncStatus {
  SyncStatusKind kind = SyncStatusKind::Idle;
  std::optional<std::string> warning;

  bool operator==(const SyncStatus&) const = default;
};

// The sync_state keys of the engine.
inline constexpr std::string_view kSyncUnsupportedKey = "sync_unsupported";
inline constexpr std::string_view kSyncRejectedKey = "sync_rejected";
inline constexpr std::string_view kStorageUsageKey = "storage_usage_bytes";
inline constexpr std::string_view kStorageQuotaKey = "storage_quota_bytes";

// A stored integer: an optional "+" or "-" and decimal digits within 64
// bits; none for anything else (absent, empty, out of range).
std::optional<std::int64_t> read_integer(const std::optional<std::string>& text);
// A stored count or sequence number: read_integer, anything else 0.
std::int64_t read_count(const std::optional<std::string>& text);
// A stored storage size: an optional "+" and decimal digits within 64 bits;
// anything else is absent.
std::optional<std::uint64_t> read_storage(const std::optional<std::string>& text);

// The status of a pass from its push and pull errors (pure). The first rule
// that matches decides, the push error tested before the pull error for
// each: neither → idle with `standing_warning`; ServerAuthFailure →
// security_error; SessionExpired → signed_out; EmailUnverified →
// unverified; QuotaExceeded → over_quota with its numbers; otherwise offline
// ("Your changes aren't reaching the server: ", "Can't reach the server: "
// or "Can't fetch changes from the server: " and the error's text). Only
// the error value's own kind counts, not a text that repeats one.
SyncStatus sync_status_message(const std::optional<api::ApiError>& push_error,
                               const std::optional<api::ApiError>& pull_error,
                               std::optional<std::string> standing_warning);

// The standing warning from the stored sync state: the skipped-items, the
// dropped-changes and the storage sentences that apply, joined by one space.
// Takes the slot's lock (lock_db) while it reads. None when nothing applies,
// no database is open or reading fails.
std::optional<std::string> load_sync_status(DbSlot& slot);
// The same on an open database (the caller holds it).
std::optional<std::string> standing_warning(const calyra_core::sql::Connection& conn);

// "Server storage: <usage> of <quota> used (<percent>%)." from 80 percent;
// none below, or without a usage or a quota.
std::optional<std::string> storage_warning(const std::optional<api::StorageUsage>& usage);

// The stored usage and quota (the body of the storage_usage command): none
// when no database is open, no usage is stored or reading it fails; a quota
// of 0, or one that fails to read, is absent.
std::optional<api::StorageUsage> storage_usage(DbSlot& slot);
// The same on an open database (the caller holds it).
std::optional<api::StorageUsage> stored_storage_usage(const calyra_core::sql::Connection& conn);

}  // namespace calyra_app_shared::sync_engine
