// Runtime: where the program's tasks run.
//
// Two pools of threads (standalone Asio thread pools): the workers, for the
// asynchronous commands and the background tasks, and the blocking pool, for
// long CPU or file work (the offline page conversion, writing downloaded
// pages) and the update's feed check and download, which may take half an
// hour. The server calls block their thread for the length of a request,
// so a task is an ordinary function; a task that waits for another one it
// spawned holds its worker meanwhile, which is why the worker pool is never
// smaller than kMinWorkers. The background tasks keep two workers for as
// long as they run, so the waiting worker runs a spawned task that no other
// worker has started yet itself (task.h).
//
// The clock (clock.h) is the runtime's: the system's steady clock, or a
// manual clock that tests advance by hand.
//
// Destroying the runtime stops both pools, the workers first: running tasks
// finish (the blocking pool still runs what they hand it meanwhile), tasks
// not yet started are dropped and report kCancelled.
#pragma once

// A standard header first: asio reads the standard library's configuration
// macros (aligned allocation among them) when it is first included, and a
// translation unit that included asio before any standard header would
// allocate its handlers one way and free them another.
#include <cstddef>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <memory>
#include <type_traits>

#include "calyra_app_shared/runtime/clock.h"
#include "calyra_app_shared/runtime/task.h"

namespace calyra_app_shared::runtime {

class Runtime {
 public:
  static constexpr std::size_t kMinWorkers = 4;
  static constexpr std::size_t kBlockingThreads = 2;

  // `workers` threads (at least kMinWorkers) on the given clock (the steady
  // clock when none).
  explicit Runtime(std::size_t workers = kMinWorkers, std::shared_ptr<Clock> clock = nullptr);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `body` (no arguments) as a task on a worker; its result or crash is
  // read through the handle.
  template <class F>
  auto spawn(F body) -> TaskHandle<std::invoke_result_t<F&>> {
    return post_to(workers_, std::move(body));
  }

  // The same on the blocking pool.
  template <class F>
  auto spawn_blocking(F body) -> TaskHandle<std::invoke_result_t<F&>> {
    return post_to(blocking_, std::move(body));
  }

  Clock& clock() const { return *clock_; }
  const std::shared_ptr<Clock>& shared_clock() const { return clock_; }

 private:
  template <class F>
  static auto post_to(asio::thread_pool& pool, F body) -> TaskHandle<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    auto state = std::make_shared<detail::TaskState<T>>();
    // asio wants copyable handlers; the job is shared so that dropping the
    // last copy unrun still reports the task as cancelled.
    state->pool = &pool;
    auto job = std::make_shared<detail::Job<T, F>>(state, std::move(body));
    state->job = job;
    asio::post(pool, [job] { job->run(); });
    return TaskHandle<T>(std::move(state));
  }

  std::shared_ptr<Clock> clock_;
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace calyra_app_shared::runtime
