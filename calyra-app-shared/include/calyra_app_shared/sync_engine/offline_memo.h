// OfflineMemo: what the offline-cache sweep remembers of failed downloads,
// so that a failing page is not asked for every minute.
//
// One entry per page whose last download failed. Each failure in a row
// doubles the wait before the next try: 60, 120, 240, 480, 960 s, then
// 1,800 s for the sixth and every later one. A page the server no longer
// holds (ContentUnavailable) is given up: not tried again while the memo
// lives. A successful download removes the entry. The memo lives exactly as
// long as its sweep and is never stored, so restarting the background tasks
// (every sign-in does) forgets every failure.
//
// The map sits behind the memo's own lock, always taken after the database
// slot's lock when both are held. Broken mark: like the slot's (db_slot.h),
// a guard released while an exception unwinds marks the memo broken for
// good, and every later lock() fails with "memo poisoned".
#pragma once

#include <cstdint>
#include "calyra_core/expected.h"
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "calyra_app_shared/runtime/clock.h"

namespace calyra_app_shared::sync_engine {

inline constexpr std::string_view kMemoPoisoned = "memo poisoned";

struct OfflineMemoEntry {
  runtime::TimePoint retry_after{};  // not tried before this instant
  std::uint32_t failures = 0;        // in a row, saturating
  bool gave_up = false;              // the server said the content is gone
};

using OfflineMemoMap = std::map<std::string, OfflineMemoEntry, std::less<>>;

// The wait after the `failures`-th failure in a row (at least 1).
runtime::Duration offline_retry_wait(std::uint32_t failures);

// Whether the page may be tried at `now`: with no entry yes; given up no;
// otherwise once `now` has reached the entry's retry_after.
bool offline_memo_allows(const OfflineMemoMap& memo, std::string_view uuid, runtime::TimePoint now);

// Records a failed download at `now`, replacing the page's entry: one more
// failure, retry_after now plus offline_retry_wait, gave_up as given.
void offline_memo_record_failure(OfflineMemoMap& memo, std::string_view uuid, runtime::TimePoint now, bool gave_up);

class OfflineMemo {
 public:
  // Holds the memo's lock while it lives. Move-only.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    ~Guard();

    OfflineMemoMap& map() const { return memo_->map_; }

   private:
    friend class OfflineMemo;
    explicit Guard(OfflineMemo& memo);
    OfflineMemo* memo_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_take_;
  };

  OfflineMemo() = default;
  OfflineMemo(const OfflineMemo&) = delete;
  OfflineMemo& operator=(const OfflineMemo&) = delete;

  // The guard, or kMemoPoisoned once the memo is broken.
  calyra::expected<Guard, std::string> lock();
  bool is_poisoned() const;

 private:
  mutable std::mutex mutex_;
  OfflineMemoMap map_;    // guarded by mutex_
  bool poisoned_ = false;  // guarded by mutex_
};

using SharedOfflineMemo = std::shared_ptr<OfflineMemo>;

}  // namespace calyra_app_shared::sync_engine
