// A watch channel: one sender publishes the latest value, any number of
// receivers see it.
//
// Every send replaces the value and raises its version; a receiver remembers
// the version it has seen, so a value sent while nobody waited is not
// missed: the next wait returns at once. Dropping the sender closes the
// channel, which also ends every wait. The sync loop's stop signal is one.
//
//   auto [stop_tx, stop_rx] = watch::channel(false);
//   ... stop_rx.wait_changed_until(clock, deadline) == watch::Wait::TimedOut ...
//   stop_tx.send(true);   // or just drop stop_tx
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "calyra_app_shared/runtime/clock.h"

namespace calyra_app_shared::runtime::watch {

enum class Wait {
  Changed,   // a value newer than the one last seen was sent
  Closed,    // the sender is gone and nothing newer came
  TimedOut,  // the deadline came first
};

namespace detail {

template <class T>
struct Shared {
  std::mutex mutex;
  T value;
  std::uint64_t version = 0;
  bool closed = false;
  std::vector<Waiter*> waiters;

  explicit Shared(T initial) : value(std::move(initial)) {}

  void wake_all() {
    for (Waiter* waiter : waiters) waiter->poke();
  }
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // Publishes a new value and wakes every waiting receiver.
  void send(T value) {
    std::lock_guard lock(shared_->mutex);
    shared_->value = std::move(value);
    ++shared_->version;
    shared_->wake_all();
  }

 private:
  void close() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->wake_all();
  }

  std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}

  // A copy of the latest value (marks nothing as seen).
  T borrow() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->value;
  }

  // Takes the latest value and marks it seen.
  T borrow_and_mark_seen() {
    std::lock_guard lock(shared_->mutex);
    seen_ = shared_->version;
    return shared_->value;
  }

  // Whether a newer value than the one seen was sent, or the channel closed.
  bool has_changed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->version != seen_ || shared_->closed;
  }

  bool is_closed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->closed;
  }

  // Blocks until a newer value is sent (marking it seen), the channel
  // closes, or `clock` reaches `deadline`.
  Wait wait_changed_until(Clock& clock, TimePoint deadline) {
    Waiter waiter;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->waiters.push_back(&waiter);
    }
    clock.sleep_until(deadline, waiter, [&] { return has_changed(); });
    std::lock_guard lock(shared_->mutex);
    auto& waiters = shared_->waiters;
    waiters.erase(std::find(waiters.begin(), waiters.end(), &waiter));
    if (shared_->version != seen_) {
      seen_ = shared_->version;
      return Wait::Changed;
    }
    return shared_->closed ? Wait::Closed : Wait::TimedOut;
  }

  // Blocks until a newer value is sent or the channel closes.
  Wait wait_changed(Clock& clock) { return wait_changed_until(clock, TimePoint::max()); }

 private:
  std::shared_ptr<detail::Shared<T>> shared_;
  std::uint64_t seen_ = 0;
};

// A channel holding `initial`, which counts as seen by the receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(T initial) {
  auto shared = std::make_shared<detail::Shared<T>>(std::move(initial));
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace calyra_app_shared::runtime::watch
