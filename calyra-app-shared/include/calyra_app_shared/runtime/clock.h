// Clock: the runtime's time, and blocking waits on it that other events can
// cut short.
//
// SteadyClock is the system's monotonic clock. ManualClock stands still
// until a test advances it, so timed loops (every 15 s, 60 s, ...) run in
// tests without real waiting; ManualClock::wait_for_sleepers lets a test
// advance only once the code under test has begun to wait.
//
// A Waiter is what a blocked thread sleeps on: the clock pokes it when its
// time moves (a manual advance) or a deadline passes, and a watch channel
// (watch.h) pokes it when a value is sent or the sender goes, so one thread
// can wait for whichever comes first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace calyra_app_shared::runtime {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::steady_clock::time_point;

class Waiter {
 public:
  // Wakes the thread waiting on this (or the next wait, when none waits yet).
  void poke();
  // Blocks until poked; consumes the poke.
  void wait();
  // Blocks until poked or the real deadline; consumes a poke.
  void wait_until(TimePoint real_deadline);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool poked_ = false;
};

class Clock {
 public:
  virtual ~Clock() = default;

  virtual TimePoint now() const = 0;

  // Blocks until the clock has reached `deadline` (true) or `interrupted()`
  // holds (false). `interrupted` is tested first, and again each time
  // `waiter` is poked.
  virtual bool sleep_until(TimePoint deadline, Waiter& waiter, const std::function<bool()>& interrupted) = 0;

  // Blocks for `duration` of this clock's time.
  void sleep_for(Duration duration);
};

class SteadyClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  bool sleep_until(TimePoint deadline, Waiter& waiter, const std::function<bool()>& interrupted) override;
};

class ManualClock final : public Clock {
 public:
  TimePoint now() const override;
  bool sleep_until(TimePoint deadline, Waiter& waiter, const std::function<bool()>& interrupted) override;

  // Moves the time on and wakes every sleeper whose deadline it reaches.
  void advance(Duration duration);
  // Threads now blocked in sleep_until.
  std::size_t sleepers() const;
  // Blocks (in real time) until at least `count` threads sleep on this clock.
  void wait_for_sleepers(std::size_t count) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable sleepers_changed_;
  TimePoint now_{};
  std::vector<Waiter*> sleepers_;
};

}  // namespace calyra_app_shared::runtime
