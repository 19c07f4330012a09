// TaskHandle: the handle of a task spawned on the runtime (runtime.h), and
// how a task that crashed or never ran is reported.
//
// A task's body runs inside a boundary: an exception escaping it (the
// program's "panic") ends the task, not the process, and join() reports it:
// the exception's what() text for a std::exception, the text itself for a
// thrown string, and "panic with a non-string payload" for anything else. A
// task the runtime drops before it ran (the runtime shut down) reports
// "task was cancelled".
//
// A crash is also told, as it happens, to the process-wide crash observer
// (none by default): the application passes it on to its fatal-error report,
// so a crash of a background task nobody joins is still recorded.
//
// A thread of a pool that joins a task of the same pool not yet started runs
// it itself: when every worker waits for a task it spawned, no thread would
// otherwise be left to start any of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include "calyra_core/expected.h"
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace calyra_app_shared::runtime {

inline constexpr std::string_view kNonStringPayload = "panic with a non-string payload";
inline constexpr std::string_view kCancelled = "task was cancelled";

struct JoinError {
  enum class Kind { Panicked, Cancelled };
  Kind kind;
  std::string message;  // the crash's text, kNonStringPayload or kCancelled
};

// Told of every crash of a task body: its message and where it was caught.
// May be called from any worker thread at once.
using CrashObserver = void (*)(std::string_view message, const std::source_location& where);

// Installs `observer` (null: none) and answers the one before.
CrashObserver set_crash_observer(CrashObserver observer);

namespace detail {

// The message of the exception being handled.
std::string panic_message(std::exception_ptr error);

// Passes a crash to the installed observer, if any.
void observe_crash(std::string_view message, const std::source_location& where);

// The pool whose task this thread is running, if any.
inline thread_local const void* current_pool = nullptr;

// A posted job as its handle sees it.
class Runnable {
 public:
  virtual ~Runnable() = default;
  // Runs the task here, unless it has started already.
  virtual void run() = 0;
};

template <class T>
struct TaskState {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<calyra::expected<T, JoinError>> outcome;
  // Set before the job is posted; the job is gone once it ran or was dropped.
  const void* pool = nullptr;
  std::weak_ptr<Runnable> job;

  void finish(calyra::expected<T, JoinError> result) {
    {
      std::lock_guard lock(mutex);
      if (outcome) return;
      outcome.emplace(std::move(result));
    }
    done.notify_all();
  }
};

}  // namespace detail

template <class T>
class TaskHandle {
 public:
  explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  // Blocks until the task has finished (or was dropped) and returns its
  // value or why it has none. Call once.
  calyra::expected<T, JoinError> join() {
    if (detail::current_pool != nullptr && detail::current_pool == state_->pool) {
      if (auto job = state_->job.lock()) job->run();
    }
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->outcome.has_value(); });
    return std::move(*state_->outcome);
  }

  bool is_finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->outcome.has_value();
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

// The posted job: runs the body inside the boundary (once, on its pool or
// where it is joined), or reports the task as cancelled when it is destroyed
// without having run.
template <class T, class F>
class Job final : public Runnable {
 public:
  Job(std::shared_ptr<TaskState<T>> state, F body) : state_(std::move(state)), body_(std::move(body)) {}
  Job(const Job&) = delete;
  ~Job() override {
    if (state_) state_->finish(calyra::unexpected(JoinError{JoinError::Kind::Cancelled, std::string(kCancelled)}));
  }

  void run() override {
    if (started_.exchange(true)) return;
    auto state = std::move(state_);
    const void* outer = std::exchange(current_pool, state->pool);
    try {
      state->finish(body_());
    } catch (...) {
      auto message = panic_message(std::current_exception());
      observe_crash(message, std::source_location::current());
      state->finish(calyra::unexpected(JoinError{JoinError::Kind::Panicked, std::move(message)}));
    }
    current_pool = outer;
  }

 private:
  std::shared_ptr<TaskState<T>> state_;
  F body_;
  std::atomic<bool> started_{false};
};

}  // namespace detail
}  // namespace calyra_app_shared::runtime
