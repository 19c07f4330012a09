/*
 * Reads the figures kept in the sync state and words them for the user. sync_status_message turns
 * the errors of a push and a pull into one kind and text; without errors it hands on the standing
 * warning it was given, which standing_warning joins from the skipped, rejected and storage
 * figures. The figures are stored as text and parsed strictly, so a malformed entry reads as none
 * or zero instead of an error. The functions that take a DbSlot lock it first and answer none when
 * no database is open.
 */
#include "calyra_app_shared/sync_engine/status.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <limits>
#include <vector>

#include "calyra_app_shared/api/format_bytes.h"
#include "calyra_app_shared/sync_engine/basics.h"
#include "calyra_core/sync/sync_state.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace sync = calyra_core::sync;

constexpr std::string_view kSecurityMessage =
    "Sync blocked: the server's identity could not be verified. This can indicate network interception — check "
    "your network.";
constexpr std::string_view kExpiredMessage = "Your session expired — sign in again.";
constexpr std::string_view kUnverifiedMessage =
    "Verify your email address to start syncing — check your inbox for the link.";
constexpr std::uint64_t kWarnFromPercent = 80;

// The push's error wins when both are of the kind. The pointer leads into the caller's optionals
// and lasts only as long as they do.
template <class Kind>
const api::ApiError* first_of_kind(const std::optional<api::ApiError>& push, const std::optional<api::ApiError>& pull) {
  if (push && push->is<Kind>()) return &*push;
  if (pull && pull->is<Kind>()) return &*pull;
  return nullptr;
}

bool all_digits(std::string_view s) {
  // Without this a lone sign would pass as a number once its sign is stripped.
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The stored pair, reading the quota only when a usage is stored.
std::optional<api::StorageUsage> read_usage(const calyra_core::sql::Connection& conn, bool& failed) {
  const auto usage_text = sync::get_sync_state(conn, kStorageUsageKey);
  if (!usage_text) {
    // Only a failed read sets the flag; a missing or malformed usage is plain none.
    failed = true;
    return std::nullopt;
  }
  const auto usage = read_storage(*usage_text);
  if (!usage) return std::nullopt;
  api::StorageUsage pair{*usage, std::nullopt};
  // A quota that can't be read, doesn't parse or is zero leaves the pair without one. The usage
  // still stands, and failed stays unset.
  if (const auto quota_text = sync::get_sync_state(conn, kStorageQuotaKey)) {
    const auto quota = read_storage(*quota_text);
    if (quota && *quota != 0) pair.quota_bytes = quota;
  }
  return pair;
}

}  // namespace

std::string_view to_text(SyncStatusKind kind) {
  // Indexed by the enum's value: the texts must stay in the order of SyncStatusKind, and a new
  // kind needs its text here.
  static constexpr std::array<std::string_view, 8> kTexts = {
      "idle", "syncing", "offline", "signed_out", "security_error", "unverified", "over_quota", "error"};
  return kTexts[static_cast<std::size_t>(kind)];
}

// Accepts one optional sign and digits, nothing else: no spaces, no trailing text. A number
// outside the 64-bit range gives none.
std::optional<std::int64_t> read_integer(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Looks at the original text too, so that "+-5" isn't taken for -5: its plus is gone by now, and
  // the minus left over fails the digit check.
  const bool negative = !s.empty() && s.front() == '-' && text->front() != '+';
  if (negative) s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  // The sign goes back on before parsing, because the digits of the lowest 64-bit value don't fit
  // as a positive number.
  std::string digits = negative ? "-" + std::string(s) : std::string(s);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::int64_t read_count(const std::optional<std::string>& text) { return read_integer(text).value_or(0); }

// Like read_integer but unsigned: "-1" gives none, and values above the signed range still parse.
std::optional<std::uint64_t> read_storage(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The checks run from the gravest kind down, and each looks at both errors before the next kind is
// tried. A push that failed on the network and a pull with an expired session therefore give
// SignedOut, not Offline.
SyncStatus sync_status_message(const std::optional<api::ApiError>& push_error,
                               const std::optional<api::ApiError>& pull_error,
                               std::optional<std::string> standing_warning) {
  if (!push_error && !pull_error) return {SyncStatusKind::Idle, std::move(standing_warning)};
  if (first_of_kind<api::ServerAuthFailure>(push_error, pull_error)) {
    return {SyncStatusKind::SecurityError, std::string(kSecurityMessage)};
  }
  if (first_of_kind<api::SessionExpired>(push_error, pull_error)) {
    return {SyncStatusKind::SignedOut, std::string(kExpiredMessage)};
  }
  if (first_of_kind<api::EmailUnverified>(push_error, pull_error)) {
    return {SyncStatusKind::Unverified, std::string(kUnverifiedMessage)};
  }
  if (const auto* error = first_of_kind<api::QuotaExceeded>(push_error, pull_error)) {
    const auto* quota = error->get<api::QuotaExceeded>();
    return {SyncStatusKind::OverQuota,
            fmt::format("Server storage is full ({} of {}) — delete pages, attachments or mail to keep syncing. "
                        "Your changes are kept on this device meanwhile.",
                        api::format_bytes(quota->usage_bytes), api::format_bytes(quota->quota_bytes))};
  }
  // With both failed, only the push's error is quoted.
  if (push_error && pull_error) {
    return {SyncStatusKind::Offline, "Can't reach the server: " + push_error->display()};
  }
  if (push_error) return {SyncStatusKind::Offline, "Your changes aren't reaching the server: " + push_error->display()};
  return {SyncStatusKind::Offline, "Can't fetch changes from the server: " + pull_error->display()};
}

std::optional<std::string> storage_warning(const std::optional<api::StorageUsage>& usage) {
  if (!usage || !usage->quota_bytes || *usage->quota_bytes == 0) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // Multiplying first keeps the whole percent that dividing first would lose; the cap stops the
  // product from wrapping round. 799 of 1000 gives 79 and no warning, 800 gives 80 and warns. Use
  // past the quota shows as more than 100.
  const std::uint64_t scaled = usage->usage_bytes > kMax / 100 ? kMax : usage->usage_bytes * 100;
  const std::uint64_t percent = scaled / *usage->quota_bytes;
  if (percent < kWarnFromPercent) return std::nullopt;
  return fmt::format("Server storage: {} of {} used ({}%).", api::format_bytes(usage->usage_bytes),
                     api::format_bytes(*usage->quota_bytes), percent);
}

std::optional<std::string> standing_warning(const calyra_core::sql::Connection& conn) {
  const auto unsupported = sync::get_sync_state(conn, kSyncUnsupportedKey);
  const auto rejected = sync::get_sync_state(conn, kSyncRejectedKey);
  // A failed read of either count drops the whole warning rather than showing part of it.
  if (!unsupported || !rejected) return std::nullopt;
  std::vector<std::string> texts;
  if (const auto n = read_count(*unsupported); n > 0) {
    texts.push_back(fmt::format(
        "Sync skipped {} item(s) this version can't read yet — update Qirō to the latest version.", n));
  }
  if (const auto n = read_count(*rejected); n > 0) {
    texts.push_back(fmt::format("{} change(s) couldn't be saved to the server and were dropped.", n));
  }
  bool failed = false;
  const auto usage = read_usage(conn, failed);
  // Same rule for the usage; a failed quota read, though, only leaves out the storage text.
  if (failed) return std::nullopt;
  if (auto warning = storage_warning(usage)) texts.push_back(std::move(*warning));
  if (texts.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(texts, " "));
}

std::optional<std::string> load_sync_status(DbSlot& slot) {
  // The guard is held until the text is built, as the connection belongs to the locked slot.
  auto guard = lock_db(slot);
  const auto* conn = guard.conn();
  if (conn == nullptr) return std::nullopt;
  return standing_warning(*conn);
}

std::optional<api::StorageUsage> stored_storage_usage(const calyra_core::sql::Connection& conn) {
  bool failed = false;
  // The flag is dropped here: to this caller a failed read looks the same as no stored usage.
  return read_usage(conn, failed);
}

std::optional<api::StorageUsage> storage_usage(DbSlot& slot) {
  auto guard = lock_db(slot);
  const auto* conn = guard.conn();
  if (conn == nullptr) return std::nullopt;
  return stored_storage_usage(*conn);
}

}  // namespace calyra_app_shared::sync_engine
