/*
 * Lets a thread sleep until a deadline or an interruption, against real time or a clock moved by
 * hand. A sleeper blocks on its Waiter and after each wake-up looks at the interruption first,
 * then at the time. Code that makes the interruption true must poke the waiter afterwards, or the
 * sleeper may not notice.
 */
#include "calyra_app_shared/runtime/clock.h"

#include <algorithm>

namespace calyra_app_shared::runtime {

void Waiter::poke() {
  {
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  cv_.notify_all();
}

void Waiter::wait() {
  std::unique_lock lock(mutex_);
  // A poke that came before the wait is still set and ends it at once, so none is lost between a
  // caller's check and its wait. Several pokes before one wait count as one.
  cv_.wait(lock, [&] { return poked_; });
  poked_ = false;
}

void Waiter::wait_until(TimePoint real_deadline) {
  std::unique_lock lock(mutex_);
  cv_.wait_until(lock, real_deadline, [&] { return poked_; });
  poked_ = false;
}

void Clock::sleep_for(Duration duration) {
  Waiter waiter;
  sleep_until(now() + duration, waiter, [] { return false; });
}

bool SteadyClock::sleep_until(TimePoint deadline, Waiter& waiter, const std::function<bool()>& interrupted) {
  for (;;) {
    if (interrupted()) return false;
    if (now() >= deadline) return true;
    // The largest time point means no deadline, so only a poke ends this wait.
    if (deadline == TimePoint::max()) {
      waiter.wait();
    } else {
      waiter.wait_until(deadline);
    }
  }
}

TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool ManualClock::sleep_until(TimePoint deadline, Waiter& waiter, const std::function<bool()>& interrupted) {
  {
    std::lock_guard lock(mutex_);
    // Registered before the first look at the time, so an advance() after that look finds this
    // waiter and pokes it.
    sleepers_.push_back(&waiter);
  }
  sleepers_changed_.notify_all();
  bool reached = false;
  for (;;) {
    if (interrupted()) break;
    if (now() >= deadline) {
      reached = true;
      break;
    }
    waiter.wait();
  }
  {
    std::lock_guard lock(mutex_);
    sleepers_.erase(std::find(sleepers_.begin(), sleepers_.end(), &waiter));
  }
  sleepers_changed_.notify_all();
  return reached;
}

void ManualClock::advance(Duration duration) {
  std::vector<Waiter*> woken;
  {
    std::lock_guard lock(mutex_);
    now_ += duration;
    woken = sleepers_;
    // Poked under the lock: a sleeper cannot leave (and free its waiter)
    // before it is poked.
    for (Waiter* waiter : woken) waiter->poke();
  }
}

std::size_t ManualClock::sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_.size();
}

void ManualClock::wait_for_sleepers(std::size_t count) const {
  std::unique_lock lock(mutex_);
  sleepers_changed_.wait(lock, [&] { return sleepers_.size() >= count; });
}

}  // namespace calyra_app_shared::runtime
