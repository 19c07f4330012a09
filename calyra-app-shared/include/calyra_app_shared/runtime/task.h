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
#pragma once

#include <condition_variable>
#include <exception>
#include <expected>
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

template <class T>
struct TaskState {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::expected<T, JoinError>> outcome;

  void finish(std::expected<T, JoinError> result) {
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
  std::expected<T, JoinError> join() {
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

// The posted job: runs the body inside the boundary, or reports the task as
// cancelled when it is destroyed without having run.
template <class T, class F>
class Job {
 public:
  Job(std::shared_ptr<TaskState<T>> state, F body) : state_(std::move(state)), body_(std::move(body)) {}
  Job(Job&&) noexcept = default;
  Job(const Job&) = delete;
  ~Job() {
    if (state_) state_->finish(std::unexpected(JoinError{JoinError::Kind::Cancelled, std::string(kCancelled)}));
  }

  void operator()() {
    auto state = std::move(state_);
    try {
      state->finish(body_());
    } catch (...) {
      auto message = panic_message(std::current_exception());
      observe_crash(message, std::source_location::current());
      state->finish(std::unexpected(JoinError{JoinError::Kind::Panicked, std::move(message)}));
    }
  }

 private:
  std::shared_ptr<TaskState<T>> state_;
  F body_;
};

}  // namespace detail
}  // namespace calyra_app_shared::runtime
