// The sync loop on a hand-driven clock against a scripted server: when
// passes run, what each reports and in which order, and every way the loop
// ends; and the crash texts of the spawned push and pull.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "calyra_app_shared/runtime/clock.h"
#include "calyra_app_shared/runtime/runtime.h"
#include "calyra_app_shared/runtime/watch.h"
#include "calyra_app_shared/sync_engine/sync_loop.h"
#include "calyra_core/sync/oplog.h"
#include "support/sync_test.h"

namespace calyra_app_shared::sync_engine {
namespace {

using namespace std::chrono_literals;
using testing::Reply;
using testing::page;
using testing::uuid_n;
using testing::wire_op;

// Accepts whatever was sent: the answer is the same however many operations the push carried, and
// none is rejected.
constexpr const char* kPushed = R"({"latest_seq":1,"rejected":[]})";
// An empty page whose latest_seq is 0, so a pull that gets it applies nothing.
constexpr const char* kNothingNew = R"({"operations":[],"latest_seq":0})";

// The loop runs as a task on the runtime while the test thread moves the clock by hand and watches
// the server's requests and the recorded events. A test sets its script first, then calls start(),
// then advances the clock.
class LoopTest : public testing::SyncTest {
 protected:
  // Declared before the runtime, which takes it: members are initialised in the order of their
  // declaration.
  std::shared_ptr<runtime::ManualClock> clock = std::make_shared<runtime::ManualClock>();
  runtime::Runtime runtime{runtime::Runtime::kMinWorkers, clock};
  // Optional so that a test can end the loop in two ways, by sending true or by destroying the
  // sender with reset().
  std::optional<runtime::watch::Sender<bool>> stop_tx;
  std::optional<runtime::TaskHandle<int>> loop;
  // Guards events, which the loop's callbacks append to while the test thread reads.
  std::mutex events_mutex;
  std::vector<std::string> events;  // "syncing", "changed", "idle", "offline: …"

  void SetUp() override {
    SyncTest::SetUp();
    answer(kPushed, kNothingNew);
  }

  // Push and pull answers by path; others get "{}".
  void answer(std::string push, std::string pull, int push_status = 200, int pull_status = 200) {
    // Captures by value, because the server calls the handler long after answer() has returned and
    // its parameters are gone.
    server.script([=](const httplib::Request& req) {
      if (req.path == "/api/sync/push") return Reply{push_status, push};
      if (req.path == "/api/sync/pull") return Reply{pull_status, pull};
      return Reply{200, "{}"};
    });
  }

  // The flag starts as false, and the receiver moves into the task, so stop_tx is the only sender
  // held here. The lambda is mutable because rx is moved on into sync_loop.
  void start() {
    auto [tx, rx] = runtime::watch::channel(false);
    stop_tx.emplace(std::move(tx));
    loop.emplace(runtime.spawn([this, rx = std::move(rx)]() mutable {
      sync_loop(
          runtime, api, slot, std::move(rx), [this] { record("changed"); },
          [this](SyncStatus status) {
            std::string text(to_text(status.kind));
            // The warning is kept only for the other kinds, as in "offline: ..."; an idle status
            // that carries a warning is recorded as plain "idle".
            if (status.warning && status.kind != SyncStatusKind::Idle && status.kind != SyncStatusKind::Syncing) {
              text += ": " + *status.warning;
            }
            record(text);
          },
          fake());
      return 0;
    }));
  }
  void record(std::string event) {
    std::lock_guard lock(events_mutex);
    events.push_back(std::move(event));
  }
  // Returns a copy taken under the lock, so a test can go through it while the loop goes on
  // recording.
  std::vector<std::string> seen_events() {
    std::lock_guard lock(events_mutex);
    return events;
  }

  // Lets the loop reach its wait, then moves the clock on.
  void advance_when_waiting(runtime::Duration by) {
    // The loop must already be asleep: a sleep begun after the advance would count from the moved
    // time, and the timer would not fire when the test expects it.
    clock->wait_for_sleepers(1);
    clock->advance(by);
  }
  // One whole pass: the timer fires and the loop waits again (or ends).
  void run_pass(runtime::Duration after = kPassInterval) {
    // Counted before the clock moves, since the pass may reach the server at once. The wait then
    // needs one more pull request and a loop that sleeps again or has ended, so this only suits
    // passes that get as far as a pull.
    const auto before = server.seen_at("/api/sync/pull").size();
    advance_when_waiting(after);
    wait_until([&] { return server.seen_at("/api/sync/pull").size() > before && (clock->sleepers() == 1 || ended()); });
  }
  bool ended() { return loop->is_finished(); }
  // Polls in real time, independent of the manual clock, and gives up after 20 real seconds.
  void wait_until(const std::function<bool()>& condition) {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "timed out";
      std::this_thread::sleep_for(1ms);
    }
  }
  void expect_ends() {
    wait_until([&] { return ended(); });
  }
  // The sender goes first: a loop still asleep on a clock nobody advances would otherwise never
  // end, and the join would hang. The join comes before the base teardown because the loop uses
  // the fixture's api and slot.
  void TearDown() override {
    stop_tx.reset();
    if (loop) loop->join();
    SyncTest::TearDown();
  }
};

TEST_F(LoopTest, StoppedBeforeFifteenSecondsRunsNoPass) {
  start();
  // One second short of the first pass, so the stop reaches a loop that is still waiting and must
  // wake it without any further advance.
  advance_when_waiting(14s);
  stop_tx->send(true);
  expect_ends();
  EXPECT_TRUE(seen_events().empty());
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(LoopTest, DroppingTheSenderEndsTheLoopLikeSending) {
  start();
  run_pass();
  stop_tx.reset();
  expect_ends();
  EXPECT_EQ(seen_events(), (std::vector<std::string>{"syncing", "idle"}));
}

TEST_F(LoopTest, PassesRunFifteenSecondsAfterTheEndOfTheLastOne) {
  // The pass itself takes 40 s of clock time (a slow server).
  server.script([this](const httplib::Request& req) {
    // With the first pass starting at 15 s, this moves its end to 55 s, which makes the next due
    // at 70 s. Counted from the start of the pass, it would have been due at 30 s, already past.
    if (req.path == "/api/sync/pull") clock->advance(40s);
    return Reply{200, req.path == "/api/sync/push" ? kPushed : kNothingNew};
  });
  start();
  advance_when_waiting(14s);
  EXPECT_TRUE(server.seen().empty());
  run_pass(1s);  // 15 s after the start
  EXPECT_EQ(pull_requests().size(), 1u);
  // The pass ended 40 s later; the next is due 15 s after that, not before.
  advance_when_waiting(14s);
  clock->wait_for_sleepers(1);
  EXPECT_EQ(pull_requests().size(), 1u);
  run_pass(1s);
  EXPECT_EQ(pull_requests().size(), 2u);
  EXPECT_EQ(seen_events(), (std::vector<std::string>{"syncing", "idle", "syncing", "idle"}));
}

TEST_F(LoopTest, AStopDuringAPassLetsItFinishAndRunsNoOther) {
  server.script([this](const httplib::Request& req) {
    // The stop arrives while the push is still waiting for its answer, so the pull counted below
    // was made after it.
    if (req.path == "/api/sync/push") stop_tx->send(true);
    return Reply{200, req.path == "/api/sync/push" ? kPushed : kNothingNew};
  });
  {
    auto conn = lock_db(*slot);
    // A pending operation gives the push something to send; the script sends the stop only from a
    // push request.
    calyra_core::sync::record_local_op(*conn.conn(), "task", uuid_n(1), "delete", std::nullopt, std::nullopt).value();
  }
  start();
  advance_when_waiting(kPassInterval);
  expect_ends();
  EXPECT_EQ(seen_events(), (std::vector<std::string>{"syncing", "idle"}));
  EXPECT_EQ(pull_requests().size(), 1u);
}

TEST_F(LoopTest, AFailedPushStillPulls) {
  {
    auto conn = lock_db(*slot);
    calyra_core::sync::record_local_op(*conn.conn(), "task", uuid_n(1), "delete", std::nullopt, std::nullopt).value();
  }
  // Only the push fails. Its body "{}" is what ends the expected warning and log line.
  answer("{}", kNothingNew, 500);
  start();
  run_pass();
  EXPECT_EQ(pull_requests().size(), 1u);
  const auto events = seen_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "syncing");
  EXPECT_EQ(events[1], "offline: Your changes aren't reaching the server: HTTP 500 Internal Server Error: {}");
  EXPECT_TRUE(logged("periodic push failed: HTTP 500 Internal Server Error: {}"));
}

TEST_F(LoopTest, ChangedOnlyWhenThePullAppliedSomethingAlsoWhenItFailedLater) {
  // Shared because the handler keeps its own copy of the pointer, and an atomic itself cannot be
  // copied into a lambda.
  auto next = std::make_shared<std::atomic<int>>(0);
  server.script([next](const httplib::Request& req) {
    if (req.path == "/api/sync/push") return Reply{200, kPushed};
    // Counts pulls alone, as pushes have returned above. Pass 2 makes two: its page moves the
    // cursor from 0 to 1, so the pull asks again and meets the 503. "changed" must still come,
    // before the offline status.
    switch ((*next)++) {
      case 0: return Reply{200, kNothingNew};                                    // pass 1: nothing
      case 1: return Reply{200, page({wire_op(1, "task", uuid_n(1))}, 1)};       // pass 2: one page
      default: return Reply{503, "{}"};                                          // ... then a failure
    }
  });
  start();
  run_pass();
  run_pass();
  const auto events = seen_events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], "syncing");
  EXPECT_EQ(events[1], "idle");
  EXPECT_EQ(events[2], "syncing");
  EXPECT_EQ(events[3], "changed");
  // rfind from position 0 tests for a prefix; the rest of the text comes from the failure itself.
  EXPECT_EQ(events[4].rfind("offline: Can't fetch changes from the server: ", 0), 0u) << events[4];
}

TEST_F(LoopTest, AnExpiredSessionIsReportedAndEndsTheLoop) {
  server.script([](const httplib::Request& req) {
    // The refresh is refused too, so a new token cannot rescue the pull.
    if (req.path == "/api/sync/pull" || req.path == "/api/auth/refresh") return Reply{401, "{}"};
    return Reply{200, kPushed};
  });
  start();
  run_pass();
  expect_ends();
  const auto events = seen_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].rfind("signed_out", 0), 0u) << events[1];
  EXPECT_TRUE(logged("session expired — stopping sync loop until re-login"));
}

TEST_F(LoopTest, ASlotChangedDuringAPassReportsNothingMoreAndEndsTheLoop) {
  server.script([this](const httplib::Request& req) {
    if (req.path == "/api/sync/pull") {
      // Takes the slot's lock on the server's side while the pull awaits its answer, so a pull
      // holding that lock across the request would block here.
      lock_db(*slot).set_database(testing::memory_db("user-2"));
      return Reply{401, "{}"};  // would sign the new user out, were it reported
    }
    return Reply{401, "{}"};
  });
  start();
  run_pass();
  expect_ends();
  EXPECT_EQ(seen_events(), (std::vector<std::string>{"syncing"}));
}

TEST_F(LoopTest, NoDatabaseOpenSyncsNothingAndReportsIdle) {
  lock_db(*slot).clear();
  start();
  advance_when_waiting(kPassInterval);
  // Waits on events rather than through run_pass, which needs a pull request and none is sent
  // here.
  wait_until([&] { return seen_events().size() == 2; });
  EXPECT_EQ(seen_events(), (std::vector<std::string>{"syncing", "idle"}));
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(LoopTest, ACrashInsideThePullBecomesAnOfflineStatus) {
  // The return type is spelled out because a body that only throws would be deduced as void.
  testing::FakeApplier::behaviour = [](calyra_core::SqlConn&, std::string_view,
                                       std::string_view) -> calyra_core::EngineResult<calyra_core::sync::OpOutcome> {
    throw std::runtime_error("applier blew up");
  };
  answer(kPushed, page({wire_op(1, "task", uuid_n(1))}, 1));
  // Called directly, without start(): the exception must come back as an error in the outcome
  // instead of leaving the call.
  const auto outcome = spawn_sync_pull(runtime, api, slot, fake());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->display(), "sync pull crashed: applier blew up");
  EXPECT_EQ(outcome.applied, 0u);

  const auto status = sync_status_message(std::nullopt, outcome.error, std::nullopt);
  EXPECT_EQ(status.kind, SyncStatusKind::Offline);
  EXPECT_NE(status.warning->find("sync pull crashed: applier blew up"), std::string::npos);
}

TEST_F(LoopTest, SpawnedPushAndPullReturnTheirCounts) {
  {
    auto conn = lock_db(*slot);
    calyra_core::sync::record_local_op(*conn.conn(), "task", uuid_n(1), "delete", std::nullopt, std::nullopt).value();
  }
  answer(kPushed, page({wire_op(1, "task", uuid_n(2)), wire_op(2, "task", uuid_n(3))}, 2));
  EXPECT_EQ(spawn_sync_push(runtime, api, slot).value(), 1u);
  const auto pulled = spawn_sync_pull(runtime, api, slot, fake());
  EXPECT_FALSE(pulled.error);
  // The scripted server answers the same page again; its latest_seq is then
  // not past the cursor, so it is applied once more and the pull stops.
  EXPECT_EQ(pulled.applied, 4u);
}

TEST_F(LoopTest, TwoPassesAtOnceSendEveryPendingRowOnce) {
  {
    auto conn = lock_db(*slot);
    for (int i = 0; i < 450; ++i) {
      // Each row has a uuid of its own, so a row sent twice can be told from two rows.
      calyra_core::sync::record_local_op(*conn.conn(), "task", uuid_n(i), "delete", std::nullopt, std::nullopt)
          .value();
    }
  }
  // The first push request is held until the second pass has started (and
  // a little longer, for its push to reach the pending rows).
  std::atomic<bool> second_started = false;
  std::atomic<int> pushes = 0;
  server.script([&](const httplib::Request& req) {
    if (req.path == "/api/sync/pull") return Reply{200, kNothingNew};
    // Holds only the first push request; later ones, from either pass, are answered at once.
    if (pushes++ == 0) {
      while (!second_started) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(300ms);
    }
    return Reply{200, kPushed};
  });
  SyncPassResult first;
  std::thread other([&] { first = sync_pass(runtime, api, slot, fake()); });
  while (pushes == 0) std::this_thread::sleep_for(1ms);
  // Set before the second pass is called, not after: that call may have to wait for the first
  // pass, whose push is held until this flag is true.
  second_started = true;
  const SyncPassResult second = sync_pass(runtime, api, slot, fake());
  other.join();
  EXPECT_FALSE(first.push_error);
  EXPECT_FALSE(second.push_error);

  // A multiset keeps repeats, so the two sizes together prove that each row went once. One row
  // sent twice gives 451 and 450; one row lost and another repeated gives 450 and 449.
  std::multiset<std::string> sent;
  for (const auto& seen : server.seen_at("/api/sync/push")) {
    const auto body = nlohmann::json::parse(seen.body);
    for (const auto& op : body["operations"]) sent.insert(op["entity_uuid"].get<std::string>());
  }
  EXPECT_EQ(sent.size(), 450u);
  EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), 450u);
  EXPECT_EQ(count("SELECT count(*) FROM sync_log WHERE synced = 0"), 0);
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
