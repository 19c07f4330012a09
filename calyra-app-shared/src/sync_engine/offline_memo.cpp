/*
 * Remembers which page downloads failed and when each may be tried again. A failure lengthens the
 * page's wait, and a given-up page stays blocked while its entry exists. The map is reached
 * through a Guard that holds the lock; if an exception unwinds through it, the memo is marked
 * broken and lock() fails from then on.
 */
#include "calyra_app_shared/sync_engine/offline_memo.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

namespace calyra_app_shared::sync_engine {
namespace {

constexpr std::chrono::seconds kFirstWait{60};
constexpr std::chrono::seconds kLongestWait{1800};
constexpr std::uint32_t kMaxDoublings = 5;

}  // namespace

runtime::Duration offline_retry_wait(std::uint32_t failures) {
  // One failure waits 60 seconds, two 120, five 960; six would give 1920 and are cut to 1800. The
  // limit on doublings also keeps the shift below in range.
  const std::uint32_t doublings = std::min(failures == 0 ? 0 : failures - 1, kMaxDoublings);
  return std::min<runtime::Duration>(kFirstWait * (1u << doublings), kLongestWait);
}

bool offline_memo_allows(const OfflineMemoMap& memo, std::string_view uuid, runtime::TimePoint now) {
  const auto found = memo.find(uuid);
  if (found == memo.end()) return true;
  if (found->second.gave_up) return false;
  return now >= found->second.retry_after;
}

void offline_memo_record_failure(OfflineMemoMap& memo, std::string_view uuid, runtime::TimePoint now, bool gave_up) {
  std::uint32_t failures = 1;
  if (const auto found = memo.find(uuid); found != memo.end()) {
    const std::uint32_t before = found->second.failures;
    // Stays at the maximum, since wrapping to zero would bring back the shortest wait.
    failures = before == std::numeric_limits<std::uint32_t>::max() ? before : before + 1;
  }
  memo.insert_or_assign(std::string(uuid), OfflineMemoEntry{now + offline_retry_wait(failures), failures, gave_up});
}

OfflineMemo::Guard::Guard(OfflineMemo& memo)
    : memo_(&memo), lock_(memo.mutex_), exceptions_at_take_(std::uncaught_exceptions()) {}

OfflineMemo::Guard::Guard(Guard&& other) noexcept
    : memo_(other.memo_), lock_(std::move(other.lock_)), exceptions_at_take_(other.exceptions_at_take_) {}

OfflineMemo::Guard::~Guard() {
  // Released while a crash unwinds: the map may hold half an update.
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_take_) memo_->poisoned_ = true;
}

calyra::expected<OfflineMemo::Guard, std::string> OfflineMemo::lock() {
  Guard guard(*this);
  // Read only once the guard holds the mutex, which also protects the flag.
  if (poisoned_) return calyra::unexpected(std::string(kMemoPoisoned));
  return guard;
}

bool OfflineMemo::is_poisoned() const {
  std::lock_guard lock(mutex_);
  return poisoned_;
}

}  // namespace calyra_app_shared::sync_engine
