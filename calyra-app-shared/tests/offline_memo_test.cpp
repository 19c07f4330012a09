// The memo of failed downloads: the doubling waits, giving up, and the
// broken mark after a crash under its lock.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "calyra_app_shared/sync_engine/offline_memo.h"

namespace calyra_app_shared::sync_engine {
namespace {

using namespace std::chrono_literals;
// The memo functions are handed the time, so a fixed point makes the waits exact without a clock.
const runtime::TimePoint t0{1000s};

// The wait is 60 s doubled per earlier failure: the sixth would be 1920 s and is cut to 1800. Each
// runs from the time passed in, not from the previous due time.
TEST(OfflineMemo, WaitsDoubleFromOneMinuteToHalfAnHour) {
  OfflineMemoMap memo;
  const std::chrono::seconds expected[] = {60s, 120s, 240s, 480s, 960s, 1800s, 1800s, 1800s};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    offline_memo_record_failure(memo, "p", t0, false);
    EXPECT_EQ(memo.at("p").failures, i + 1);
    EXPECT_EQ(memo.at("p").retry_after, t0 + expected[i]) << "failure " << i + 1;
  }
}

TEST(OfflineMemo, ATryIsAllowedFromItsDueTimeOn) {
  OfflineMemoMap memo;
  EXPECT_TRUE(offline_memo_allows(memo, "p", t0));
  offline_memo_record_failure(memo, "p", t0, false);
  EXPECT_FALSE(offline_memo_allows(memo, "p", t0 + 59s));
  EXPECT_TRUE(offline_memo_allows(memo, "p", t0 + 60s));
  EXPECT_TRUE(offline_memo_allows(memo, "other", t0));
}

TEST(OfflineMemo, AGivenUpPageIsNeverAllowedAndALaterFailureReplacesTheEntry) {
  OfflineMemoMap memo;
  offline_memo_record_failure(memo, "p", t0, true);
  EXPECT_FALSE(offline_memo_allows(memo, "p", t0 + 1000h));
  // The new entry drops the give-up flag but carries the count on from 1 to 2, hence the wait of
  // 120 s and not 60.
  offline_memo_record_failure(memo, "p", t0, false);
  EXPECT_EQ(memo.at("p").failures, 2u);
  EXPECT_TRUE(offline_memo_allows(memo, "p", t0 + 120s));
}

TEST(OfflineMemo, TheFailureCountSaturates) {
  OfflineMemoMap memo;
  // At the largest count one more failure must neither wrap to zero nor overflow the doubling, so
  // the wait stays at its cap.
  memo["p"] = OfflineMemoEntry{t0, std::numeric_limits<std::uint32_t>::max(), false};
  offline_memo_record_failure(memo, "p", t0, false);
  EXPECT_EQ(memo.at("p").failures, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(memo.at("p").retry_after, t0 + 1800s);
}

TEST(OfflineMemo, ACrashUnderTheLockBreaksItForGood) {
  OfflineMemo memo;
  // A guard released normally leaves the memo usable; one destroyed by an exception does not.
  memo.lock().value().map()["p"] = OfflineMemoEntry{};
  EXPECT_FALSE(memo.is_poisoned());
  try {
    auto guard = memo.lock().value();
    throw std::runtime_error("crash");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(memo.is_poisoned());
  EXPECT_EQ(memo.lock().error(), kMemoPoisoned);
  // Asking a second time shows that reading the error does not clear the mark.
  EXPECT_EQ(memo.lock().error(), kMemoPoisoned);
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
