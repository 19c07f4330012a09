// The task runtime: spawned tasks and their crash texts, the blocking pool,
// the manual clock and the watch channel.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <latch>
#include <mutex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "calyra_app_shared/runtime/runtime.h"
#include "calyra_app_shared/runtime/watch.h"
#include "calyra_app_shared/sync_engine/services.h"

namespace calyra_app_shared::runtime {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, SpawnedTasksReturnTheirValues) {
  Runtime rt;
  auto a = rt.spawn([] { return 20; });
  auto b = rt.spawn_blocking([] { return std::this_thread::get_id(); });
  EXPECT_EQ(a.join().value(), 20);
  EXPECT_NE(b.join().value(), std::this_thread::get_id());
}

// What the crash observer was told, in order.
std::mutex observed_mutex;
std::vector<std::string> observed;
void record_crash(std::string_view message, const std::source_location& where) {
  std::lock_guard lock(observed_mutex);
  // Located where the runtime caught it.
  const bool in_runtime = std::string_view(where.file_name()).ends_with("task.h");
  observed.push_back(std::string(message) + (in_runtime ? "" : " (caught elsewhere)"));
}

TEST(Runtime, ACrashIsContainedAndNamed) {
  Runtime rt;
  observed.clear();
  const auto before = set_crash_observer(&record_crash);
  struct Case {
    const char* name;
    std::function<int()> body;
    std::string message;
  };
  const Case cases[] = {
      {"formatted", [] () -> int { throw std::runtime_error(fmt::format("boom {}", 7)); }, "boom 7"},
      {"fixed text", [] () -> int { throw "fixed"; }, "fixed"},
      {"string", [] () -> int { throw std::string("a string"); }, "a string"},
      {"not text", [] () -> int { throw 42; }, "panic with a non-string payload"},
  };
  for (const auto& c : cases) {
    auto handle = rt.spawn(c.body);
    const auto joined = handle.join();
    ASSERT_FALSE(joined.has_value()) << c.name;
    EXPECT_EQ(joined.error().kind, JoinError::Kind::Panicked) << c.name;
    EXPECT_EQ(joined.error().message, c.message) << c.name;
  }
  // A task that runs to its end is no crash.
  EXPECT_EQ(rt.spawn([] { return 1; }).join().value(), 1);
  set_crash_observer(before);
  std::lock_guard lock(observed_mutex);
  EXPECT_EQ(observed, (std::vector<std::string>{"boom 7", "fixed", "a string", "panic with a non-string payload"}));
}

TEST(Runtime, JoinErrorMessageNamesTheTask) {
  Runtime rt;
  auto ok = rt.spawn([] { return api::ApiResult<int>(5); });
  EXPECT_EQ(sync_engine::join_error_message("sync push", ok).value(), 5);
  auto failed = rt.spawn([] { return api::ApiResult<int>(std::unexpected(api::ApiError::message("offline"))); });
  EXPECT_EQ(sync_engine::join_error_message("sync push", failed).error().display(), "offline");
  auto crashed = rt.spawn([]() -> api::ApiResult<int> { throw std::runtime_error(fmt::format("index {}", 3)); });
  const auto error = sync_engine::join_error_message("sync push", crashed).error();
  EXPECT_EQ(error.display(), "sync push crashed: index 3");
  auto odd = rt.spawn([]() -> api::ApiResult<int> { throw 1.5; });
  EXPECT_EQ(sync_engine::join_error_message("sync pull", odd).error().display(),
            "sync pull crashed: panic with a non-string payload");
}

TEST(Runtime, TasksNotStartedAtShutdownAreCancelled) {
  auto rt = std::make_unique<Runtime>(Runtime::kMinWorkers);
  std::latch started(Runtime::kMinWorkers);
  std::latch release(1);
  std::vector<TaskHandle<int>> busy;
  for (std::size_t i = 0; i < Runtime::kMinWorkers; ++i) {
    busy.push_back(rt->spawn([&] {
      started.count_down();
      release.wait();
      return 1;
    }));
  }
  started.wait();
  auto waiting = rt->spawn([] { return api::ApiResult<int>(2); });
  std::thread shutdown([&] { rt.reset(); });
  std::this_thread::sleep_for(100ms);  // the shutdown has dropped the queue by now
  release.count_down();
  shutdown.join();
  EXPECT_EQ(sync_engine::join_error_message("sync pull", waiting).error().display(),
            "sync pull crashed: task was cancelled");
  for (auto& task : busy) EXPECT_EQ(task.join().value(), 1);
}

// A running task finishes at shutdown, also when it still hands a step to
// the blocking pool (as the offline sweep writes a page): the pool must be
// there to run it, or the shutdown waits for that task for ever.
TEST(Runtime, ARunningTaskStillGetsItsBlockingStepDoneAtShutdown) {
  auto rt = std::make_unique<Runtime>();
  std::latch started(1);
  std::latch go_on(1);
  auto task = rt->spawn([&started, &go_on, pool = rt.get()] {
    started.count_down();
    go_on.wait();
    return pool->spawn_blocking([] { return 7; }).join().value_or(0);
  });
  started.wait();
  std::thread shutdown([&] { rt.reset(); });
  std::this_thread::sleep_for(100ms);  // the shutdown has stopped the pools by now
  go_on.count_down();
  shutdown.join();
  EXPECT_EQ(task.join().value(), 7);
}

// Two long tasks hold two workers (as the sync loop and the offline sweep
// do), and the other two each wait for a task they spawned (as two sync_now
// calls do): no worker is left to start those, yet both must finish.
TEST(Runtime, ATaskAwaitedWhenEveryWorkerIsBusyStillRuns) {
  Runtime rt(Runtime::kMinWorkers);
  std::latch release(1);
  std::vector<TaskHandle<int>> holders;
  for (int i = 0; i < 2; ++i) {
    holders.push_back(rt.spawn([&] {
      release.wait();
      return 0;
    }));
  }
  std::latch both_waiting(2);
  std::vector<TaskHandle<int>> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.push_back(rt.spawn([&rt, &both_waiting, i] {
      both_waiting.arrive_and_wait();
      return rt.spawn([i] { return 10 + i; }).join().value();
    }));
  }
  EXPECT_EQ(waiters[0].join().value(), 10);
  EXPECT_EQ(waiters[1].join().value(), 11);
  release.count_down();
  for (auto& holder : holders) EXPECT_EQ(holder.join().value(), 0);
}

// Only a thread of the task's own pool runs it where it waits: a task
// awaited from outside, or from the other pool, keeps to its pool.
TEST(Runtime, ATaskAwaitedFromOutsideItsPoolRunsOnItsPool) {
  Runtime rt;
  const auto here = std::this_thread::get_id();
  EXPECT_NE(rt.spawn([] { return std::this_thread::get_id(); }).join().value(), here);
  auto from_worker = rt.spawn([&rt] {
    const auto worker = std::this_thread::get_id();
    return rt.spawn_blocking([] { return std::this_thread::get_id(); }).join().value() != worker;
  });
  EXPECT_TRUE(from_worker.join().value());
}

TEST(ManualClock, SleepersWakeOnlyWhenAdvancedFarEnough) {
  auto clock = std::make_shared<ManualClock>();
  Runtime rt(4, clock);
  auto sleeper = rt.spawn([&] {
    rt.clock().sleep_for(15s);
    return true;
  });
  clock->wait_for_sleepers(1);
  clock->advance(14s);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(sleeper.is_finished());
  clock->advance(1s);
  EXPECT_TRUE(sleeper.join().value());
  EXPECT_EQ(clock->sleepers(), 0u);
}

TEST(Watch, AValueSentWhileNobodyWaitsIsNotMissed) {
  ManualClock clock;
  auto [tx, rx] = watch::channel(0);
  EXPECT_FALSE(rx.has_changed());
  tx.send(1);
  EXPECT_TRUE(rx.has_changed());
  EXPECT_EQ(rx.wait_changed_until(clock, clock.now() + 15s), watch::Wait::Changed);
  EXPECT_EQ(rx.borrow(), 1);
  EXPECT_FALSE(rx.has_changed());
}

TEST(Watch, AWaitEndsOnASendTheDeadlineOrTheSendersEnd) {
  auto clock = std::make_shared<ManualClock>();
  Runtime rt(4, clock);
  auto [tx, rx] = watch::channel(false);
  auto sender = std::make_unique<watch::Sender<bool>>(std::move(tx));

  auto timed = rt.spawn([&, rx = rx]() mutable { return rx.wait_changed_until(*clock, clock->now() + 15s); });
  clock->wait_for_sleepers(1);
  clock->advance(15s);
  EXPECT_EQ(timed.join().value(), watch::Wait::TimedOut);

  auto sent = rt.spawn([&, rx = rx]() mutable { return rx.wait_changed(*clock); });
  clock->wait_for_sleepers(1);
  sender->send(true);
  EXPECT_EQ(sent.join().value(), watch::Wait::Changed);

  rx.borrow_and_mark_seen();
  auto closed = rt.spawn([&, rx = rx]() mutable { return rx.wait_changed(*clock); });
  clock->wait_for_sleepers(1);
  sender.reset();
  EXPECT_EQ(closed.join().value(), watch::Wait::Closed);
  EXPECT_TRUE(rx.is_closed());
  // Closed stays closed: the next wait ends at once.
  EXPECT_EQ(rx.wait_changed(*clock), watch::Wait::Closed);
}

TEST(Watch, OnTheSteadyClockADeadlinePasses) {
  SteadyClock clock;
  auto [tx, rx] = watch::channel(0);
  const auto start = clock.now();
  EXPECT_EQ(rx.wait_changed_until(clock, start + 30ms), watch::Wait::TimedOut);
  EXPECT_GE(clock.now() - start, 30ms);
}

}  // namespace
}  // namespace calyra_app_shared::runtime
