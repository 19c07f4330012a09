// Sync status: the kinds chosen from a pass's errors, the standing warnings
// from sync_state, the storage warning and the stored usage.
#include <gtest/gtest.h>

#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_core/db.h"
#include "calyra_core/sync/sync_state.h"

namespace calyra_app_shared::sync_engine {
namespace {

using api::ApiError;
using Err = std::optional<ApiError>;

const ApiError kAuth = ApiError::of(api::ServerAuthFailure{"x"});
const ApiError kExpired = ApiError::of(api::SessionExpired{});
const ApiError kUnverified = ApiError::of(api::EmailUnverified{});
// 5 × 1024³ bytes, which the warning prints as 5.0 GB for both usage and quota.
const ApiError kQuota = ApiError::of(api::QuotaExceeded{5'368'709'120, 5'368'709'120});
const ApiError kNet = ApiError::message("connection refused");

constexpr const char* kExpiredText = "Your session expired — sign in again.";

TEST(SyncStatusMessage, RulesInOrder) {
  struct Case {
    const char* name;
    Err push, pull;
    SyncStatusKind kind;
    std::string warning;
  };
  // Each row has an error that a later rule would also match, or puts the error on one side only,
  // so the table fixes the order of the rules as well as their texts. When both sides fail with
  // ordinary errors, the text quotes the push's error and not the pull's "timeout".
  const Case cases[] = {
      {"security first", kNet, kAuth, SyncStatusKind::SecurityError,
       "Sync blocked: the server's identity could not be verified. This can indicate network interception — "
       "check your network."},
      {"expired before unverified", kUnverified, kExpired, SyncStatusKind::SignedOut, kExpiredText},
      {"unverified", std::nullopt, kUnverified, SyncStatusKind::Unverified,
       "Verify your email address to start syncing — check your inbox for the link."},
      {"quota", kQuota, kNet, SyncStatusKind::OverQuota,
       "Server storage is full (5.0 GB of 5.0 GB) — delete pages, attachments or mail to keep syncing. Your "
       "changes are kept on this device meanwhile."},
      {"push only", kNet, std::nullopt, SyncStatusKind::Offline,
       "Your changes aren't reaching the server: connection refused"},
      {"both", kNet, ApiError::message("timeout"), SyncStatusKind::Offline,
       "Can't reach the server: connection refused"},
      {"pull only", std::nullopt, kNet, SyncStatusKind::Offline,
       "Can't fetch changes from the server: connection refused"},
      {"a text repeating a kind is not that kind", ApiError::message("sync push crashed: session expired — sign in again"),
       std::nullopt, SyncStatusKind::Offline,
       "Your changes aren't reaching the server: sync push crashed: session expired — sign in again"},
  };
  for (const auto& c : cases) {
    // Every case passes a standing warning and none expects it back: an error hides it, and it
    // shows only when both sides succeeded.
    const auto status = sync_status_message(c.push, c.pull, "standing");
    EXPECT_EQ(status.kind, c.kind) << c.name;
    EXPECT_EQ(status.warning, c.warning) << c.name;
  }
  EXPECT_EQ(sync_status_message(std::nullopt, std::nullopt, "standing"),
            (SyncStatus{SyncStatusKind::Idle, "standing"}));
  EXPECT_EQ(sync_status_message(std::nullopt, std::nullopt, std::nullopt), SyncStatus{});
  EXPECT_EQ(to_text(SyncStatusKind::SignedOut), "signed_out");
  EXPECT_EQ(to_text(SyncStatusKind::OverQuota), "over_quota");
}

// The percentage is cut off, not rounded: 943,718,400 of 1,073,741,824 bytes is 87.9 % and prints
// as 87. Without a quota there is nothing to compare with, so there is no warning.
TEST(StorageWarning, FromEightyPercent) {
  const std::uint64_t kGiB = 1'073'741'824;
  EXPECT_EQ(storage_warning(api::StorageUsage{943'718'400, kGiB}), "Server storage: 900 MB of 1.0 GB used (87%).");
  EXPECT_EQ(storage_warning(api::StorageUsage{786'432'000, kGiB}), std::nullopt);  // 73 %
  // Just above the threshold: 80 % of the quota is 858,993,459.2 bytes.
  EXPECT_EQ(storage_warning(api::StorageUsage{859'000'000, kGiB}), "Server storage: 819 MB of 1.0 GB used (80%).");
  EXPECT_EQ(storage_warning(api::StorageUsage{kGiB, std::nullopt}), std::nullopt);
  EXPECT_EQ(storage_warning(std::nullopt), std::nullopt);
  // The product saturates instead of wrapping: the largest value over itself
  // counts as 1 %, not as a wrapped-around remainder.
  EXPECT_EQ(storage_warning(api::StorageUsage{UINT64_MAX, UINT64_MAX}), std::nullopt);
  // Here the usage times 100 is also held at the largest value; divided by the quota that gives
  // 100, which is enough for a warning though the true ratio is about 1000 %.
  EXPECT_TRUE(storage_warning(api::StorageUsage{UINT64_MAX / 10, UINT64_MAX / 100}).has_value());
}

TEST(StoredValues, ReadingRules) {
  // One sign is allowed and the whole text must be digits after it. Whatever does not read that
  // way counts as 0, including a number one too large, which is not held at the maximum.
  const std::pair<std::optional<std::string>, std::int64_t> counts[] = {
      {std::nullopt, 0}, {"", 0}, {"3", 3}, {"+3", 3}, {"-4", -4}, {"+-4", 0}, {"3a", 0},
      {" 3", 0}, {"9223372036854775807", INT64_MAX}, {"9223372036854775808", 0}, {"-", 0},
  };
  for (const auto& [text, value] : counts) EXPECT_EQ(read_count(text), value) << text.value_or("<none>");
  // Sizes differ from counts in their failure value: unreadable text, a negative number or one
  // that is too large gives nullopt, so it cannot be mistaken for a stored size of 0.
  const std::pair<std::optional<std::string>, std::optional<std::uint64_t>> sizes[] = {
      {std::nullopt, std::nullopt}, {"", std::nullopt}, {"10", 10u}, {"+10", 10u}, {"-1", std::nullopt},
      {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt},
  };
  for (const auto& [text, value] : sizes) EXPECT_EQ(read_storage(text), value) << text.value_or("<none>");
}

// Works on the stored keys alone, with no client or server: each test sets sync_state values and
// reads back what the status makes of them.
class StandingWarnings : public ::testing::Test {
 protected:
  SharedDbSlot slot = make_db_slot();
  void SetUp() override {
    lock_db(*slot).set_database(
        {calyra_core::db::init(calyra_core::sql::Connection::open_in_memory().value()).value(), "user-1"});
  }
  void set(std::string_view key, std::string_view value) {
    calyra_core::sync::set_sync_state(*lock_db(*slot).conn(), key, value).value();
  }
};

TEST_F(StandingWarnings, SentencesJoinedByOneSpace) {
  EXPECT_EQ(load_sync_status(*slot), std::nullopt);
  set("sync_unsupported", "3");
  set("sync_rejected", "2");
  // The skipped items come before the dropped changes, whichever key was written first.
  EXPECT_EQ(load_sync_status(*slot),
            "Sync skipped 3 item(s) this version can't read yet — update Qirō to the latest version. 2 change(s) "
            "couldn't be saved to the server and were dropped.");
  set("sync_unsupported", "0");
  set("sync_rejected", "-4");
  // A count of zero or below says nothing, and with no sentence left the result is nullopt and not
  // an empty string.
  EXPECT_EQ(load_sync_status(*slot), std::nullopt);
  set("sync_rejected", "1");
  set("storage_usage_bytes", "943718400");
  set("storage_quota_bytes", "1073741824");
  // The unsupported count is still "0" from above, so the rejected sentence leads and the storage
  // sentence comes last.
  EXPECT_EQ(load_sync_status(*slot),
            "1 change(s) couldn't be saved to the server and were dropped. Server storage: 900 MB of 1.0 GB used "
            "(87%).");
}

TEST_F(StandingWarnings, StoredUsage) {
  EXPECT_EQ(storage_usage(*slot), std::nullopt);
  set("storage_usage_bytes", "500");
  set("storage_quota_bytes", "0");
  // A stored quota of "0" is read as no quota, while the usage is still reported.
  const auto usage = storage_usage(*slot);
  ASSERT_TRUE(usage.has_value());
  EXPECT_EQ(usage->usage_bytes, 500u);
  EXPECT_EQ(usage->quota_bytes, std::nullopt);
  set("storage_quota_bytes", "1000");
  EXPECT_EQ(storage_usage(*slot)->quota_bytes, 1000u);
  EXPECT_EQ(load_sync_status(*slot), std::nullopt);  // 50 %

  // With no database in the slot both calls answer nullopt, the same as for a database with
  // nothing stored.
  lock_db(*slot).clear();
  EXPECT_EQ(storage_usage(*slot), std::nullopt);
  EXPECT_EQ(load_sync_status(*slot), std::nullopt);
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
