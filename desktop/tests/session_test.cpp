#include "app_lib/commands/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/db.h"
#include "calyra_core/models/task.h"
#include "calyra_core/paths.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "support/api_test_server.h"
#include "support/app_fixture.h"

namespace app_lib::commands {
namespace {

using calyra_core::sql::Connection;
using testing::Emitted;

const std::string kIdleNoWarning = R"({"status":"idle","warning":null})";

std::int64_t count_list_one(const Connection& conn) {
  return *conn.query_row<std::int64_t>("SELECT count(*) FROM lists WHERE id = 1", {});
}

class SessionTest : public testing::AppTest {
 protected:
  using AppTest::AppTest;

  void open(const std::string& user) {
    auto opened = open_database(state(), user);
    ASSERT_TRUE(opened) << opened.error();
  }

  // Prepares users/<user>.db before open_database sees it.
  void prepare(const std::string& user, const std::function<void(const Connection&)>& body) {
    auto path = calyra_core::paths::database_path("qiro", user);
    ASSERT_TRUE(path);
    auto conn = calyra_core::db::open(path->string());
    ASSERT_TRUE(conn);
    body(*conn);
  }
};

TEST_F(SessionTest, SeededInboxGoesOnlyFromADatabaseThatNeverSynced) {
  prepare("pulled", [](const Connection& conn) { ASSERT_TRUE(calyra_core::sync::set_last_server_seq(conn, 5)); });
  prepare("pending", [](const Connection& conn) {
    ASSERT_TRUE(calyra_core::sync::record_local_op(conn, "list", "7a0c3a5e-0000-4000-8000-000000000001", "create",
                                                   std::nullopt, R"({"name":"Mine"})"));
  });
  // The sync epoch's reset puts the cursor back to 0 before its full pull; a
  // start before that pull lands must not take the user's tasks with the list.
  prepare("reset", [](const Connection& conn) {
    ASSERT_TRUE(calyra_core::models::task::add_task_with(conn, 1, "Kept", std::nullopt, std::nullopt));
  });
  struct Case {
    const char* user;
    std::int64_t lists_with_id_1;
  };
  for (auto c : {Case{"fresh", 0}, Case{"pulled", 1}, Case{"pending", 1}, Case{"reset", 1}}) {
    open(c.user);
    with_conn([&](const Connection& conn) { EXPECT_EQ(count_list_one(conn), c.lists_with_id_1) << c.user; });
  }
}

TEST_F(SessionTest, BadUserIdLeavesTheSlotAsItWas) {
  open("user-a");
  const auto generation = state().db->generation();
  EXPECT_EQ(open_database(state(), "../escape"), std::unexpected(std::string("path: invalid user id")));
  EXPECT_EQ(state().db->generation(), generation);
  auto guard = state().db->lock();
  EXPECT_EQ(guard.user_id(), "user-a");
}

TEST_F(SessionTest, SwapRelocksAndClosesTheOldConnection) {
  open("user-a");
  std::string vault_uuid;
  with_conn([&](const Connection& conn) {
    auto vault = calyra_app_shared::vaults::create_vault(conn, "Private", "pw", {}, {"argon2id", 8, 1, 1});
    ASSERT_TRUE(vault) << vault.error().display();
    vault_uuid = vault->uuid;
  });
  ASSERT_TRUE(calyra_app_shared::vaults::is_unlocked(vault_uuid));
  const auto generation = state().db->generation();

  open("user-b");
  EXPECT_FALSE(calyra_app_shared::vaults::is_unlocked(vault_uuid));
  EXPECT_NE(state().db->generation(), generation);
  auto guard = state().db->lock();
  EXPECT_EQ(guard.user_id(), "user-b");
}

// Background tasks that record what each start received.
struct StartedTasks {
  std::mutex mutex;
  std::vector<BackgroundStart> loops;
  std::vector<BackgroundStart> sweeps;

  BackgroundTasks tasks() {
    return BackgroundTasks{
        .start_sync_loop = [this](BackgroundStart s) { std::lock_guard l(mutex); loops.push_back(std::move(s)); },
        .start_offline_sweep = [this](BackgroundStart s) { std::lock_guard l(mutex); sweeps.push_back(std::move(s)); },
        .pull = [](calyra_app_shared::runtime::Runtime&, const ApiClient&, const SharedDbSlot&) {
          return PullOutcome{};
        },
    };
  }
};

class PairTest : public SessionTest {
 protected:
  PairTest() : SessionTest(testing::unreachable_client(), started_.tasks()) {}
  StartedTasks started_;
};

bool stopped(const BackgroundStart& start) { return start.stop.has_changed() || start.stop.is_closed(); }

TEST_F(PairTest, SecondStartEndsTheFirstPair) {
  open("user-a");
  start_sync_loop(shared_app(), state());
  start_sync_loop(shared_app(), state());
  ASSERT_EQ(started_.loops.size(), 2u);
  ASSERT_EQ(started_.sweeps.size(), 2u);
  EXPECT_TRUE(stopped(started_.loops[0]));
  EXPECT_TRUE(stopped(started_.sweeps[0]));
  EXPECT_TRUE(started_.loops[0].stop.borrow());
  EXPECT_FALSE(stopped(started_.loops[1]));
  EXPECT_FALSE(stopped(started_.sweeps[1]));
  EXPECT_EQ(started_.sweeps[1].data_root, home().data_dir("qiro"));
  EXPECT_EQ(app().events(), (std::vector<Emitted>{{"sync-status", kIdleNoWarning}, {"sync-status", kIdleNoWarning}}));

  stop_sync_loop(state());
  EXPECT_TRUE(stopped(started_.loops[1]));
  EXPECT_FALSE(state().sync_stop.holds_sender());
}

TEST_F(PairTest, UnresolvableDataRootStillSendsIdleAndStartsNothing) {
  std::optional<std::string> old_home;
  if (const char* h = std::getenv("HOME")) old_home = h;
  ::unsetenv("HOME");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  start_sync_loop(shared_app(), state());
  if (old_home) ::setenv("HOME", old_home->c_str(), 1);
  EXPECT_TRUE(started_.loops.empty());
  EXPECT_TRUE(started_.sweeps.empty());
  EXPECT_EQ(app().events(), (std::vector<Emitted>{{"sync-status", kIdleNoWarning}}));
  EXPECT_TRUE(state().sync_stop.holds_sender());
}

TEST_F(SessionTest, DefaultPairEndsOnStop) {
  open("user-a");
  start_sync_loop(shared_app(), state());
  EXPECT_TRUE(state().sync_stop.holds_sender());
  stop_sync_loop(state());
  EXPECT_FALSE(state().sync_stop.holds_sender());
}

// Like every local command: nothing open, nothing synced, and no "idle"
// that would pass it off as all well.
TEST_F(SessionTest, SyncNowWithNoDatabaseSaysSo) {
  EXPECT_EQ(sync_now(app()), std::unexpected(std::string("no database open")));
  EXPECT_EQ(app().events(),
            (std::vector<Emitted>{{"sync-status", R"({"status":"error","warning":"no database open"})"}}));
}

// sync_now sends no "changed": its status says whether the pull applied
// another device's operation, so that the window reads again only then.
class PullAppliesTest : public SessionTest {
 protected:
  PullAppliesTest()
      : SessionTest(testing::unreachable_client(),
                    BackgroundTasks{.start_sync_loop = [](BackgroundStart) {},
                                    .start_offline_sweep = [](BackgroundStart) {},
                                    .pull = [this](calyra_app_shared::runtime::Runtime&, const ApiClient&,
                                                   const SharedDbSlot&) { return pulled_; }}) {}
  PullOutcome pulled_;
};

TEST_F(PullAppliesTest, SyncNowSaysWhetherItsPullAppliedAnotherDevicesOperation) {
  struct Case {
    const char* name;
    PullOutcome pulled;
    const char* ends;
  };
  const Case cases[] = {
      {"others' operations", PullOutcome{3, 2, {}}, R"(,"applied":true})"},
      {"only this device's own, echoed back", PullOutcome{3, 0, {}}, R"(,"applied":false})"},
      {"nothing", PullOutcome{}, R"(,"applied":false})"},
  };
  open("user-a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pulled_ = c.pulled;
    app().clear();
    (void)sync_now(app());
    auto events = app().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "sync-status");
    EXPECT_TRUE(events[0].payload.ends_with(c.ends)) << events[0].payload;
  }
}

// A pull that opens another user's database while it runs.
class SwitchDuringSyncTest : public SessionTest {
 protected:
  SwitchDuringSyncTest()
      : SessionTest(testing::unreachable_client(),
                    BackgroundTasks{.start_sync_loop = [](BackgroundStart) {},
                                    .start_offline_sweep = [](BackgroundStart) {},
                                    .pull = [this](calyra_app_shared::runtime::Runtime&, const ApiClient&,
                                                   const SharedDbSlot&) {
                                      (void)open_database(state(), "user-b");
                                      return PullOutcome{0, 0, calyra_app_shared::api::ApiError::of(
                                                                   calyra_app_shared::api::SessionExpired{})};
                                    }}) {}
};

TEST_F(SwitchDuringSyncTest, OutcomeOfAReplacedSlotIsDropped) {
  open("user-a");
  EXPECT_TRUE(sync_now(app()).has_value());
  EXPECT_TRUE(app().events().empty());
  auto guard = state().db->lock();
  EXPECT_EQ(guard.user_id(), "user-b");
}

// An expired session against a server that refuses every token.
struct RefusingServer {
  RefusingServer() {
    server.script([](const httplib::Request&) { return calyra_app_shared::testing::Reply{401, R"({"error":"expired"})"}; });
  }
  calyra_app_shared::testing::ApiTestServer server;
};

class ExpiredSessionTest : private RefusingServer, public SessionTest {
 protected:
  ExpiredSessionTest() : SessionTest(server.client()) {}
};

TEST_F(ExpiredSessionTest, SignsOutLocally) {
  state().api.set_tokens(calyra_app_shared::api::AuthTokens{
      "user-a", "a@example.com", calyra_app_shared::testing::token_for("user-a"), "refresh-1"});
  open("user-a");
  with_conn([](const Connection& conn) {
    ASSERT_TRUE(calyra_core::sync::record_local_op(conn, "list", "7a0c3a5e-0000-4000-8000-000000000002", "create",
                                                   std::nullopt, R"({"name":"Mine"})"));
  });
  auto auth = home().data_dir("qiro") / "auth.json";
  std::ofstream(auth) << "{}";
  start_sync_loop(shared_app(), state());
  app().clear();

  auto answer = sync_now(app());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Your session expired — sign in again.");
  auto events = app().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "sync-status");
  EXPECT_TRUE(events[0].payload.starts_with(R"({"status":"signed_out",)")) << events[0].payload;
  EXPECT_FALSE(state().api.tokens());
  EXPECT_FALSE(std::filesystem::exists(auth));
  EXPECT_FALSE(state().sync_stop.holds_sender());
  EXPECT_FALSE(state().db->lock().is_open());
  EXPECT_EQ(with_db(state(), [](const Connection&) { return 1; }), std::unexpected(std::string("no database open")));
}

}  // namespace
}  // namespace app_lib::commands
