// The sync engine's tasks as the application runs them, against the
// stand-in server: the loop's pass on a hand-driven clock and its stop, and
// sync_now pushing a pending change and pulling another device's.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_lib/commands/device.h"
#include "app_lib/commands/session.h"
#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_core/sync/oplog.h"
#include "support/app_fixture.h"
#include "support/stand_in_server.h"

namespace app_lib::commands {
namespace {

namespace api = calyra_app_shared::api;
namespace engine = calyra_app_shared::sync_engine;
namespace runtime = calyra_app_shared::runtime;
using calyra_core::sql::Connection;
using testing::Emitted;
using namespace std::chrono_literals;

constexpr const char* kEmail = "desk@example.com";
constexpr const char* kOtherDevice = "other-device";
const std::string kIdle = R"({"status":"idle","warning":null})";
const std::string kSyncing = R"({"status":"syncing","warning":null})";
const std::string kLocalList = "7a0c3a5e-0000-4000-8000-0000000000a1";
const std::string kRemoteList = "7a0c3a5e-0000-4000-8000-0000000000a2";

// What has to exist before the application state: the server, the other
// device's client and the clock the state's runtime runs on.
struct ServerAndClock {
  calyra_app_shared::testing::StandInServer server;
  std::optional<ApiClient> desk = server.running() ? server.signed_in_client(kEmail) : std::nullopt;
  std::optional<ApiClient> other = server.running() ? server.signed_in_client(kEmail) : std::nullopt;
  std::shared_ptr<runtime::ManualClock> clock = std::make_shared<runtime::ManualClock>();
};

class EngineTasksTest : protected ServerAndClock, public testing::AppTest {
 protected:
  EngineTasksTest()
      : AppTest(desk.value_or(testing::unreachable_client()), default_background_tasks(), clock) {}

  void SetUp() override {
    ASSERT_TRUE(desk && other);
    auto opened = open_database(state(), state().api.tokens()->user_id);
    ASSERT_TRUE(opened) << opened.error();
    // A change made here and not pushed yet, and one the other device made.
    with_conn([](const Connection& conn) {
      ASSERT_TRUE(calyra_core::sync::record_local_op(conn, "list", kLocalList, "create", std::nullopt,
                                                     R"({"name":"Made here","position":2000})"));
    });
    calyra_sync::SyncOperation made_there{std::nullopt, kOtherDevice, calyra_sync::EntityType::List, kRemoteList,
                                          calyra_sync::OpKind::Create, std::nullopt,
                                          nlohmann::json{{"name", "Made there"}, {"position", 3000}},
                                          "2026-03-01 10:00:00.000"};
    auto pushed = api::call_push(*other, calyra_sync::PushRequest{kOtherDevice, {made_there}}, user());
    ASSERT_TRUE(pushed) << pushed.error().display();
  }

  std::string user() { return state().api.tokens()->user_id; }

  // Both changes went their way: ours is on the server under this device's
  // id and no longer pending, theirs is in our lists.
  void expect_both_ways() {
    with_conn([](const Connection& conn) {
      EXPECT_TRUE(calyra_core::sync::pending_ops(conn)->empty());
      EXPECT_EQ(*conn.query_row<std::string>("SELECT name FROM lists WHERE uuid = ?1", {kRemoteList}), "Made there");
    });
    auto device = local_device_id(state());
    ASSERT_TRUE(device) << device.error();
    auto on_server = api::call_pull(*other, calyra_sync::PullRequest{kOtherDevice, 0, "1.0.10", "linux", "other"},
                                    user());
    ASSERT_TRUE(on_server) << on_server.error().display();
    bool found = false;
    for (const auto& op : on_server->operations) {
      if (op.entity_uuid == kLocalList) found = op.device_id == *device;
    }
    EXPECT_TRUE(found) << "the local change is not on the server";
  }

  // Waits (in real time, up to 30 s) until `count` events were sent.
  std::vector<Emitted> events_when(std::size_t count) {
    for (int i = 0; i < 3000 && app().events().size() < count; ++i) std::this_thread::sleep_for(10ms);
    return app().events();
  }
};

TEST_F(EngineTasksTest, SyncNowPushesThePendingChangeAndPullsTheOtherDevicesChange) {
  EXPECT_TRUE(sync_now(app()).has_value());
  // no "changed": the status says that the pull applied the other device's change
  EXPECT_EQ(app().events(),
            (std::vector<Emitted>{{"sync-status", R"({"status":"idle","warning":null,"applied":true})"}}));
  expect_both_ways();
}

TEST_F(EngineTasksTest, TheLoopPassesAfterFifteenSecondsAndEndsOnItsStop) {
  start_sync_loop(shared_app(), state());
  clock->wait_for_sleepers(2);  // the loop and the sweep
  clock->advance(14s);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(app().events(), (std::vector<Emitted>{{"sync-status", kIdle}}));  // not yet

  clock->advance(1s);
  EXPECT_EQ(events_when(4), (std::vector<Emitted>{{"sync-status", kIdle},
                                                 {"sync-status", kSyncing},
                                                 {"changed", "null"},
                                                 {"sync-status", kIdle}}));
  expect_both_ways();

  clock->wait_for_sleepers(2);  // waiting for the next round
  stop_sync_loop(state());
  for (int i = 0; i < 3000 && clock->sleepers() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(clock->sleepers(), 0u);
  clock->advance(60s);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(app().events().size(), 4u);
}

TEST_F(EngineTasksTest, ARunningPairEndsWithTheState) {
  start_sync_loop(shared_app(), state());
  clock->wait_for_sleepers(2);
  // Nothing stops it here: tearing the state down must, or this test hangs.
}

}  // namespace
}  // namespace app_lib::commands
