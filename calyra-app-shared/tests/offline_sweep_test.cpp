// The sweep on a hand-driven clock: when its rounds run, the backoff of a
// failing page and giving up on a gone one, the stop signal, a round while
// the slot and the session name different users, and failed rounds.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <stdexcept>
#include <thread>

#include "calyra_app_shared/diagnostics.h"
#include "support/offline_fixture.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeContent;
using testing::names_in;
using testing::page_uuid;

class OfflineSweepTest : public testing::OfflineFixture {
 protected:
  std::optional<runtime::watch::Sender<bool>> stop;
  std::optional<runtime::TaskHandle<bool>> sweep;
  runtime::TimePoint started{};
  std::mutex mutex;
  std::condition_variable round_done;
  int rounds = 0;  // guarded by mutex

  void TearDown() override {
    if (sweep) end_sweep();
  }

  void start_sweep() {
    auto channel = runtime::watch::channel(false);
    stop.emplace(std::move(channel.first));
    started = clock->now();
    {
      std::lock_guard lock(mutex);
      rounds = 0;
    }
    sweep.emplace(rt.spawn([this, rx = std::move(channel.second)]() mutable {
      offline_cache_sweep(make_cache(), std::move(rx), [this] {
        {
          std::lock_guard lock(mutex);
          ++rounds;
        }
        round_done.notify_all();
      });
      return true;
    }));
  }
  // Drops the stop sender and waits for the sweep to end.
  void end_sweep() {
    stop.reset();
    sweep->join();
    sweep.reset();
  }

  // Moves the clock on once the sweep waits for its timer.
  void tick(runtime::Duration by) {
    clock->wait_for_sleepers(1);
    clock->advance(by);
  }
  void wait_rounds(int count) {
    std::unique_lock lock(mutex);
    round_done.wait(lock, [&] { return rounds >= count; });
  }
  int rounds_so_far() {
    std::lock_guard lock(mutex);
    return rounds;
  }
  // Lets a woken sweep run, for checks that nothing happened.
  static void settle() { std::this_thread::sleep_for(30ms); }

  // When each request came, in seconds since the sweep started.
  std::vector<long> asked_at() const {
    std::vector<long> out;
    for (const auto& a : content.asked()) {
      out.push_back(std::chrono::duration_cast<std::chrono::seconds>(a.at - started).count());
    }
    return out;
  }
};

TEST_F(OfflineSweepTest, RoundsRunFiveSecondsInThenAMinuteAfterTheEndOfTheLast) {
  for (int n = 1; n <= 6; ++n) add_numbered(n);
  // The first download takes 10 s of the clock.
  content.answer(page_uuid(1), [this] {
    clock->advance(10s);
    return api::ApiResult<std::string>(FakeContent::content_of(page_uuid(1)));
  });
  start_sweep();
  tick(4s);
  settle();
  EXPECT_EQ(rounds_so_far(), 0);
  tick(1s);
  wait_rounds(1);
  EXPECT_EQ(content.asked_uuids(), (std::vector<std::string>{page_uuid(1), page_uuid(2), page_uuid(3), page_uuid(4)}));
  EXPECT_EQ(asked_at(), (std::vector<long>{5, 15, 15, 15}));

  tick(59s);
  settle();
  EXPECT_EQ(rounds_so_far(), 1);
  tick(1s);
  wait_rounds(2);
  EXPECT_EQ(asked_at(), (std::vector<long>{5, 15, 15, 15, 75, 75}));
  EXPECT_EQ(names_in(pages_dir).size(), 6u);
}

TEST_F(OfflineSweepTest, SignedOutAtATickNothingHappensAndTheNextTickIsAMinuteLater) {
  add_numbered(1);
  testing::write_file(pages_dir / copy_name(9), "copy of a page deleted elsewhere");
  api.set_tokens(std::nullopt);
  start_sweep();
  tick(5s);
  wait_rounds(1);
  EXPECT_TRUE(content.asked().empty());
  EXPECT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(9)});

  sign_in("user-1");
  tick(59s);
  settle();
  EXPECT_EQ(rounds_so_far(), 1);
  tick(1s);
  wait_rounds(2);
  EXPECT_EQ(asked_at(), std::vector<long>{65});
  EXPECT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(1)});
}

TEST_F(OfflineSweepTest, AFailingPageIsTriedAfterOneTwoFourEightSixteenThenEveryThirtyMinutes) {
  add_numbered(1);
  content.fail(page_uuid(1), api::ApiError::message("connection reset"));
  start_sweep();
  tick(5s);
  wait_rounds(1);
  int round = 1;
  for (long at = 65; at <= 7385; at += 60) {
    if (at == 7265) content.serve(page_uuid(1));
    tick(60s);
    wait_rounds(++round);
    if (at == 7265) {
      // Stored; once the copy is gone and the page fails again, the wait
      // starts over at one minute.
      ASSERT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(1)});
      fs::remove(pages_dir / copy_name(1));
      content.fail(page_uuid(1), api::ApiError::message("connection reset"));
    }
  }
  EXPECT_EQ(asked_at(), (std::vector<long>{5, 65, 185, 425, 905, 1865, 3665, 5465, 7265, 7325, 7385}));
  EXPECT_TRUE(logged("offline cache download failed for " + page_uuid(1) + ": connection reset"));
}

TEST_F(OfflineSweepTest, AGoneCopyIsNotAskedForAgainUntilTheSweepRestarts) {
  add_numbered(1);
  content.fail(page_uuid(1), api::ApiError::of(api::ContentUnavailable{}));
  start_sweep();
  tick(5s);
  for (int round = 2; round <= 4; ++round) {
    wait_rounds(round - 1);
    tick(60s);
  }
  wait_rounds(4);
  EXPECT_EQ(asked_at(), std::vector<long>{5});
  EXPECT_TRUE(logged("offline cache download failed for " + page_uuid(1) +
                     " (giving up): this article's saved copy is no longer on the server"));
  EXPECT_FALSE(fs::exists(pages_dir / copy_name(1)));

  end_sweep();
  content.clear();
  start_sweep();
  tick(5s);
  wait_rounds(1);
  EXPECT_EQ(content.asked_uuids(), std::vector<std::string>{page_uuid(1)});
}

TEST_F(OfflineSweepTest, AStopDuringARoundLetsTheRoundFinishAndNoneFollows) {
  add_numbered(1);
  add_numbered(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  content.answer(page_uuid(1), [released] {
    released.wait();
    return api::ApiResult<std::string>(FakeContent::content_of(page_uuid(1)));
  });
  start_sweep();
  tick(5s);
  content.wait_for_asks(1);
  stop->send(true);
  release.set_value();
  EXPECT_TRUE(sweep->join().value());
  sweep.reset();
  EXPECT_EQ(rounds_so_far(), 1);
  EXPECT_EQ(names_in(pages_dir), (std::set<std::string>{copy_name(1), copy_name(2)}));
  EXPECT_EQ(clock->sleepers(), 0u);
}

TEST_F(OfflineSweepTest, AStopWhileWaitingEndsTheSweepAtOnce) {
  add_numbered(1);
  start_sweep();
  clock->wait_for_sleepers(1);
  stop->send(true);
  EXPECT_TRUE(sweep->join().value());
  sweep.reset();

  start_sweep();
  clock->wait_for_sleepers(1);
  end_sweep();  // the sender dropped, nothing sent
  EXPECT_EQ(rounds_so_far(), 0);
  EXPECT_TRUE(content.asked().empty());
}

TEST_F(OfflineSweepTest, NoRoundActsWhileTheSlotHoldsAnotherUsersDatabase) {
  // A sign-in of user-2 under way: the session is user-2's, the slot still
  // holds user-1's database, whose pages do not include user-2's copy.
  add_numbered(1);
  const fs::path user2_pages = data_dir / "users" / "user-2" / "pages";
  testing::write_file(user2_pages / copy_name(7), "user-2's copy");
  sign_in("user-2");
  start_sweep();
  tick(5s);
  wait_rounds(1);
  EXPECT_TRUE(content.asked().empty());
  EXPECT_EQ(names_in(user2_pages), std::set<std::string>{copy_name(7)});
  EXPECT_FALSE(fs::exists(pages_dir));

  // Once the slot holds user-2's database (with page 7), rounds act again.
  {
    auto guard = lock_db(*slot);
    guard.set_database(testing::memory_db_of("user-2"));
    testing::add_page(*guard.conn(), testing::numbered(7));
    testing::add_page(*guard.conn(), testing::numbered(8));
  }
  tick(60s);
  wait_rounds(2);
  EXPECT_EQ(content.asked().size(), 1u);
  EXPECT_EQ(content.asked().at(0).uuid, page_uuid(8));
  EXPECT_EQ(content.asked().at(0).user_id, "user-2");
  EXPECT_EQ(names_in(user2_pages), (std::set<std::string>{copy_name(7), copy_name(8)}));
}

TEST_F(OfflineSweepTest, FailedRoundsAreLoggedAndTheSweepGoesOn) {
  add_numbered(1);
  content.answer(page_uuid(1), []() -> api::ApiResult<std::string> { throw std::runtime_error("boom"); });
  start_sweep();
  tick(5s);
  wait_rounds(1);
  EXPECT_TRUE(logged("offline cache sweep failed: offline-cache sweep crashed: boom"));

  content.serve(page_uuid(1));
  tick(60s);
  wait_rounds(2);
  EXPECT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(1)});

  drop_pages_table();
  tick(60s);
  wait_rounds(3);
  EXPECT_TRUE(logged("offline cache reconcile failed: sqlite: no such table: saved_pages"));
  EXPECT_TRUE(logged("offline cache sweep failed: sqlite: no such table: saved_pages"));
}

TEST_F(OfflineSweepTest, ACrashUnderTheMemoLockEndsEveryLaterRoundWithMemoPoisoned) {
  // The choice logs a page it cannot name a file for while it holds both
  // locks; a log sink that throws there is a crash under the memo's lock.
  testing::add_page(*lock_db(*slot).conn(), testing::PageRow().with_uuid("not-a-uuid"));
  add_numbered(1);
  std::mutex seen_mutex;
  std::vector<std::string> seen;
  bool thrown = false;
  auto previous = diagnostics::set_sink([&](const diagnostics::Record& r) {
    std::lock_guard lock(seen_mutex);
    seen.push_back(r.message);
    if (!thrown && r.message.find("skipped saved page not-a-uuid") != std::string::npos) {
      thrown = true;
      throw std::runtime_error("sink failed");
    }
  });
  start_sweep();
  tick(5s);
  wait_rounds(1);
  tick(60s);
  wait_rounds(2);
  tick(60s);
  wait_rounds(3);
  end_sweep();
  diagnostics::set_sink(previous);

  const auto count = [&](const std::string& message) { return std::count(seen.begin(), seen.end(), "[sync] " + message); };
  EXPECT_EQ(count("offline cache sweep failed: offline-cache sweep crashed: sink failed"), 1);
  EXPECT_EQ(count("offline cache sweep failed: memo poisoned"), 2);
  EXPECT_TRUE(content.asked().empty());
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
