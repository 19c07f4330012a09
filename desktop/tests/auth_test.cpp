#include "app_lib/commands/auth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app_lib/commands/device.h"
#include "app_lib/commands/session.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/token_file.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_core/db.h"
#include "calyra_core/paths.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_sync/pull.h"
#include "support/api_test_server.h"
#include "support/app_fixture.h"
#include "support/dev_client.h"

namespace app_lib::commands {
namespace {

using testing::error_of;
using testing::file_text;

namespace api = calyra_app_shared::api;
namespace engine = calyra_app_shared::sync_engine;
namespace fs = std::filesystem;
using calyra_app_shared::testing::token_for;
using calyra_app_shared::testing::token_with_payload;
using calyra_core::sql::Connection;

constexpr const char* kPassword = "password1";

// A sync loop without the wait: push and pull back to back until stopped,
// so a pair left running while another user signs in would be caught at it.
void start_busy_loop(BackgroundStart start) {
  // The task takes over the client, the database handle and the stop signal by move, so it needs
  // nothing from the caller's frame. It ends when the signal has changed or its sender is gone,
  // and looks only between rounds, so a push and pull already begun run to their end.
  start.runtime->spawn([api = std::move(start.api), db = std::move(start.db), stop = std::move(start.stop)] {
    while (!stop.has_changed() && !stop.is_closed()) {
      (void)engine::sync_push(api, *db);
      (void)engine::sync_pull(api, *db);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
  });
}

BackgroundTasks tasks_with_engine_pull(bool busy_loop) {
  // The default pull is the engine's own.
  BackgroundTasks tasks = default_background_tasks();
  if (busy_loop) tasks.start_sync_loop = start_busy_loop;
  return tasks;
}

// Every path below the folder, to show that nothing was written.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> out;
  // With the error code, a folder that can't be opened yields the end iterator, so a missing root
  // gives an empty set instead of an exception.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    out.insert(it->path().lexically_relative(root).string());
  }
  return out;
}

// The session as saved, bound to the server it was made with.
std::string expected_auth_text(const AccountUser& user, const std::string& access, const std::string& refresh,
                               const std::string& server) {
  // The values go in without JSON escaping, so the text only matches for ids, emails and tokens
  // that contain no quotes or backslashes. The comparison is byte for byte, which also fixes the
  // key order and the indentation.
  return "{\n  \"user_id\": \"" + user.user_id + "\",\n  \"email\": \"" + user.email + "\",\n  \"access_token\": \"" +
         access + "\",\n  \"refresh_token\": \"" + refresh + "\",\n  \"server\": \"" + server + "\"\n}";
}

// Leaves the slot's lock broken, as a crash inside a command body does.
void break_slot(AppState& state) {
  // The exception has to leave the callback while with_db is running it, so a database must be
  // open beforehand; with none open, with_db answers kNoDatabaseOpen. The assertion below catches
  // a slot that was not broken, but it returns from this helper only, not from the test.
  try {
    (void)with_db(state, [](const Connection&) -> int { throw std::runtime_error("crash"); });
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(state.db->is_poisoned());
}

// ---------------------------------------------------------------------------
// Against a scripted server that records the requests' bodies.

struct ScriptedServer {
  calyra_app_shared::testing::ApiTestServer server;
};

// The server is a base class listed before AppTest because bases are built in that order and
// AppTest's constructor already needs server.client(). As a member of this class it would not
// exist yet.
class ScriptedAuthTest : private ScriptedServer, public testing::AppTest {
 protected:
  ScriptedAuthTest() : AppTest(server.client(), tasks_with_engine_pull(false)) {
    // Installed in the constructor body, when access_ has been initialised; the script reads it
    // through this for every sign-in answer.
    server.script([this](const httplib::Request& req) { return answer(req); });
  }

  calyra_app_shared::testing::Reply answer(const httplib::Request& req) {
    if (req.path == "/api/auth/login" || req.path == "/api/auth/register") {
      return {200, R"({"access_token":")" + access_ + R"(","refresh_token":"r1"})"};
    }
    // Refusing the pull shows that a sign-in doesn't depend on its first sync. Paths not named
    // here get an empty JSON object with 200, which is enough for a sign-out.
    if (req.path == "/api/sync/pull") return {503, R"({"error":"down for maintenance"})"};
    return {200, "{}"};
  }

  std::vector<calyra_app_shared::testing::Seen> seen_at(const std::string& path) { return server.seen_at(path); }
  void rescript(calyra_app_shared::testing::ApiTestServer::Script script) { server.script(std::move(script)); }

  const std::string access_ = token_for("u1");
};

TEST_F(ScriptedAuthTest, SignInSendsWhatWasTypedAndSavesIt) {
  struct Case {
    const char* name;
    decltype(&login) command;
    const char* path;
  };
  // The outer spaces and capitals must reach the server, auth.json and the returned user
  // unchanged; trimming or lowercasing anywhere would fail the comparisons below.
  const std::string email = " Mixed@Case.Example ";
  for (const Case& c : {Case{"login", login, "/api/auth/login"}, Case{"register", register_, "/api/auth/register"}}) {
    SCOPED_TRACE(c.name);
    // Both cases share one server, so pulls from the first are still counted in the second. Taking
    // the count beforehand lets each pass check for exactly one more.
    const auto pulls = seen_at("/api/sync/pull").size();
    auto user = c.command(shared_app(), state(), email, " Pass word ");
    ASSERT_TRUE(user) << user.error();
    EXPECT_EQ(*user, (AccountUser{"u1", email}));
    EXPECT_EQ(to_json_text(*user), R"({"userId":"u1","email":" Mixed@Case.Example "})");

    auto seen = seen_at(c.path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, R"({"email":" Mixed@Case.Example ","password":" Pass word "})");
    EXPECT_FALSE(seen[0].has_authorization);
    EXPECT_EQ(seen[0].content_type, "application/json");

    EXPECT_EQ(file_text(home().data_dir("qiro") / "auth.json"), expected_auth_text(*user, access_, "r1", state().api.base_url()));
    EXPECT_EQ(current_auth(app(), state()).value(), std::optional(*user));
    // The pull was refused; the command answered anyway, with the user's
    // database open and the pair running.
    EXPECT_EQ(seen_at("/api/sync/pull").size(), pulls + 1);
    EXPECT_EQ(state().db->lock().user_id(), "u1");
    EXPECT_TRUE(state().sync_stop.holds_sender());
  }
}

TEST_F(ScriptedAuthTest, SignOutBodyCarriesTheDeviceIdOnlyWithADatabase) {
  ASSERT_TRUE(login(shared_app(), state(), "a@example.com", kPassword));
  auto device_id_read = local_device_id(state());
  ASSERT_TRUE(device_id_read);
  const std::string device_id = *device_id_read;
  EXPECT_EQ(logout(app(), state()), std::monostate{});

  ASSERT_TRUE(login(shared_app(), state(), "a@example.com", kPassword));
  {
    // The block ends the guard's life before logout runs, because logout needs the slot too. The
    // tokens stay in place, so the second sign-out still sends a request, but has no database to
    // read a device id from.
    auto guard = state().db->lock();
    close_database(guard);
  }
  EXPECT_EQ(logout(app(), state()), std::monostate{});

  auto seen = seen_at("/api/auth/logout");
  ASSERT_EQ(seen.size(), 2u);
  // The first request comes from the sign-out with an open database, the second from the one after
  // it was closed. There the device_id key is left out altogether, not sent as null or empty.
  EXPECT_EQ(seen[0].body, R"({"refresh_token":"r1","device_id":")" + device_id + R"("})");
  EXPECT_EQ(seen[0].authorization, "Bearer " + access_);
  EXPECT_EQ(seen[1].body, R"({"refresh_token":"r1"})");
}

TEST_F(ScriptedAuthTest, SignOutWithoutTokensSendsNothingAndStillCleansUp) {
  // Opening the database directly gives a slot to clean up without any tokens in the client, and
  // the "{}" file gives sign-out something to delete.
  ASSERT_TRUE(open_database(state(), "u1"));
  std::ofstream(home().data_dir("qiro") / "auth.json") << "{}";
  EXPECT_EQ(logout(app(), state()), std::monostate{});
  EXPECT_TRUE(seen_at("/api/auth/logout").empty());
  EXPECT_FALSE(fs::exists(home().data_dir("qiro") / "auth.json"));
  EXPECT_FALSE(state().db->lock().is_open());
}

TEST_F(ScriptedAuthTest, SignOutIgnoresAnUnsignedErrorAnswer) {
  ASSERT_TRUE(login(shared_app(), state(), "a@example.com", kPassword));
  // Replaces the script only after the sign-in, so the 500 page reaches the sign-out. Its failure
  // must not surface: the command succeeds and the local tokens are dropped.
  rescript([](const httplib::Request&) { return calyra_app_shared::testing::Reply{500, "<html>", false}; });
  EXPECT_EQ(logout(app(), state()), std::monostate{});
  EXPECT_FALSE(state().api.tokens());
  EXPECT_EQ(current_auth(app(), state()).value(), std::optional<AccountUser>());
}

// The background tasks keep the window's handle weakly; the one a sign-in
// hands them must still reach the window, or every later "sync-status" and
// "changed" goes nowhere.
struct LoopHandles {
  using Seen = std::vector<std::weak_ptr<AppHandle>>;
  // Shared so that the copy held by the callback and the one in the fixture refer to the same
  // list. The callback is handed over while AppTest is being built, and it must still write where
  // handles() reads.
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  BackgroundTasks recording_tasks() const {
    BackgroundTasks tasks = tasks_with_engine_pull(false);
    // Records the handle and starts nothing, so no loop runs in these tests. Storing the weak
    // pointer as received keeps the test from extending the window handle's life.
    tasks.start_sync_loop = [seen = seen](BackgroundStart start) { seen->push_back(start.app); };
    return tasks;
  }
};

class LoopHandleAuthTest : private ScriptedServer, private LoopHandles, public testing::AppTest {
 protected:
  LoopHandleAuthTest() : AppTest(server.client(), recording_tasks()) {
    server.script([this](const httplib::Request& req) -> calyra_app_shared::testing::Reply {
      if (req.path == "/api/sync/pull") return {503, R"({"error":"down"})"};
      return {200, R"({"access_token":")" + access_ + R"(","refresh_token":"r1"})"};
    });
  }
  const Seen& handles() const { return *seen; }
  const std::string access_ = token_for("u1");
};

TEST_F(LoopHandleAuthTest, TheSyncLoopOfASignInReachesTheWindow) {
  ASSERT_TRUE(login(shared_app(), state(), "a@example.com", kPassword));
  // Registering while the first user is signed in, with no sign-out between, must start a loop
  // again, hence two recorded handles.
  ASSERT_TRUE(register_(shared_app(), state(), "b@example.com", kPassword));
  ASSERT_EQ(handles().size(), 2u);
  // An expired handle locks to null, and one made for a different object gives another address, so
  // comparing with app() catches both.
  for (const auto& handle : handles()) EXPECT_EQ(handle.lock().get(), &app());
}

class UnreachableAuthTest : public testing::AppTest {};

TEST_F(UnreachableAuthTest, SignOutCompletesWhenTheServerIsAway) {
  // The tokens are set by hand because there is no server to sign in with. The request can't
  // succeed, yet sign-out must still clear the tokens and close the database.
  state().api.set_tokens(api::AuthTokens{"u1", "a@example.com", token_for("u1"), "r1"});
  ASSERT_TRUE(open_database(state(), "u1"));
  EXPECT_EQ(logout(app(), state()), std::monostate{});
  EXPECT_FALSE(state().api.tokens());
  EXPECT_FALSE(state().db->lock().is_open());
}

// ---------------------------------------------------------------------------
// Against the stand-in server.

struct StandInServer {
  // A constructor can't return the start error, so it throws, which fails the test during setup.
  // The client settings exist only once the server has started, which is why dev is an optional
  // filled in last.
  StandInServer() {
    auto started = devserver::Server::start(devserver::testing::test_options(dir.path()));
    if (!started) throw std::runtime_error(started.error());
    server = std::move(*started);
    dev.emplace(server->client_config());
  }
  ApiClient client() const {
    const auto& config = server->client_config();
    auto made = ApiClient::with_base_url(config.base_url, config.server_config());
    if (!made) throw std::runtime_error(made.error());
    return std::move(*made);
  }

  // Declared before the server so that it is destroyed after it: members go in reverse order, and
  // the server was started on this folder.
  devserver::testing::TempDir dir;
  std::unique_ptr<devserver::Server> server;
  std::optional<devserver::testing::DevClient> dev;
};

// StandInServer comes first among the bases so the server is already running when client() is
// called for AppTest's constructor.
class AuthTest : private StandInServer, public testing::AppTest {
 protected:
  explicit AuthTest(bool busy_loop = false) : AppTest(client(), tasks_with_engine_pull(busy_loop)) {}

  devserver::Switches& switches() { return server->switches(); }
  devserver::testing::DevClient& dev_client() { return *dev; }
  fs::path data_dir() const { return home().data_dir("qiro"); }
  fs::path auth_file() const { return data_dir() / "auth.json"; }

  // Creates the account through the dev client and then signs in through the command under test. A
  // failure is recorded without stopping the test, and the caller gets an empty AccountUser.
  AccountUser sign_in(const std::string& email) {
    dev->sign_up(email, kPassword);
    auto user = login(shared_app(), state(), email, kPassword);
    EXPECT_TRUE(user) << user.error();
    return user.value_or(AccountUser{});
  }

  // The forced answer is used for count requests to the route, after which the server answers for
  // itself again. With a count of 1, a retry of the same request therefore meets the real handler.
  void force(const std::string& route, int status, std::string body, int count = 1) {
    switches().set_status(route, devserver::StatusOverride{status, count, std::move(body), true});
  }

  // The paths of the requests the server saw, in order.
  std::vector<std::string> request_paths() {
    std::vector<std::string> out;
    for (const auto& r : switches().requests()) out.push_back(r.method + " " + r.path + " " + std::to_string(r.status));
    return out;
  }

  std::optional<std::string> open_user() {
    auto guard = state().db->lock();
    return guard.user_id();
  }
};

TEST_F(AuthTest, RegistrationAndSignInOpenTheUsersDatabase) {
  auto registered = register_(shared_app(), state(), "new@example.com", kPassword);
  ASSERT_TRUE(registered) << registered.error();
  const auto tokens = state().api.tokens();
  ASSERT_TRUE(tokens);
  EXPECT_EQ(registered->user_id, tokens->user_id);
  EXPECT_EQ(file_text(auth_file()), expected_auth_text(*registered, tokens->access_token, tokens->refresh_token,
                                                         state().api.base_url()));
  EXPECT_EQ(open_user(), registered->user_id);
  EXPECT_TRUE(state().sync_stop.holds_sender());
  // Exactly one event is expected from the whole sign-in: the idle status of its first pull, with
  // no warning.
  EXPECT_EQ(app().events(), (std::vector<testing::Emitted>{{"sync-status", R"({"status":"idle","warning":null})"}}));

  EXPECT_EQ(logout(app(), state()), std::monostate{});
  EXPECT_EQ(current_auth(app(), state()).value(), std::optional<AccountUser>());
  auto again = login(shared_app(), state(), "new@example.com", kPassword);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *registered);
  EXPECT_EQ(open_user(), registered->user_id);
}

TEST_F(AuthTest, RefusedAnswersChangeNothing) {
  const AccountUser a = sign_in("a@example.com");
  dev_client().sign_up("b@example.com", kPassword);
  // These snapshots are taken while A is signed in. Each case below then tries to sign in as B and
  // must leave all of them equal, so no case can hide behind a change made by an earlier one.
  const auto tokens = state().api.tokens();
  const std::string auth_text = file_text(auth_file());
  const auto generation = state().db->generation();
  const auto files = tree(data_dir());
  app().clear();

  const std::string good_token = token_for("b-user");
  const std::string no_refresh = R"({"access_token":")" + good_token + R"("})";
  // A complete, valid object followed by " x": reading only the first value would accept it, so
  // the whole body has to be checked.
  const std::string trailing = R"({"access_token":")" + good_token + R"(","refresh_token":"r"} x)";
  auto answer_with = [](const std::string& token) {
    return R"({"access_token":")" + token + R"(","refresh_token":"r"})";
  };
  struct Case {
    const char* name;
    std::optional<int> status;  // none: the server's own answer
    std::string body;
    std::string password;
    std::string expected;
  };
  // For the two malformed bodies the expected text comes from parse_auth_response itself, so the
  // command must pass its message on unaltered. The last four bodies parse well but carry a token
  // with no usable user id, and share one error. In one of them the id "../x" would turn
  // users/../x.db into x.db in the data folder, which is why that file is looked for at the end.
  const Case cases[] = {
      {"wrong_password", std::nullopt, "", "wrong-pass", "HTTP 401 Unauthorized: invalid email or password"},
      {"refused_with_a_page", 401, "<html>401</html>", kPassword, "HTTP 401 Unauthorized: invalid credentials"},
      {"server_error_page", 502, "<html>bad gateway</html>", kPassword, "HTTP 502 Bad Gateway: server error"},
      {"no_refresh_token", 200, no_refresh, kPassword, api::parse_auth_response(no_refresh).error().display()},
      {"bytes_after_the_value", 200, trailing, kPassword, api::parse_auth_response(trailing).error().display()},
      {"no_sub", 200, answer_with(token_with_payload(R"({"name":"b"})")), kPassword,
       std::string(api::kUndecodableUserId)},
      {"sub_not_a_string", 200, answer_with(token_with_payload(R"({"sub":7})")), kPassword,
       std::string(api::kUndecodableUserId)},
      {"sub_leaves_the_users_folder", 200, answer_with(token_with_payload(R"({"sub":"../x"})")), kPassword,
       std::string(api::kUndecodableUserId)},
      {"token_in_one_part", 200, answer_with("opaque"), kPassword, std::string(api::kUndecodableUserId)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forced anew for each case, since an override lasts for one request. The first case has no
    // status and reaches the server's own password check.
    if (c.status) force("POST /api/auth/login", *c.status, c.body);
    EXPECT_EQ(error_of(login(shared_app(), state(), "b@example.com", c.password)), c.expected);
    EXPECT_EQ(state().api.tokens(), tokens);
    EXPECT_EQ(file_text(auth_file()), auth_text);
    // An unchanged generation shows that A's database was not closed and reopened on the way,
    // which the open user alone would not reveal.
    EXPECT_EQ(state().db->generation(), generation);
    EXPECT_EQ(open_user(), a.user_id);
    EXPECT_TRUE(state().sync_stop.holds_sender());
    EXPECT_EQ(tree(data_dir()), files);
    EXPECT_TRUE(app().events().empty());
  }
  EXPECT_FALSE(fs::exists(data_dir() / "x.db"));
}

TEST_F(AuthTest, FailureAfterAdoptingLeavesNoSessionRunning) {
  sign_in("a@example.com");
  dev_client().sign_up("b@example.com", kPassword);
  // auth.json cannot be replaced while a folder of that name is in its way.
  fs::remove(auth_file());
  fs::create_directories(auth_file() / "in-the-way");
  auto answer = login(shared_app(), state(), "b@example.com", kPassword);
  ASSERT_FALSE(answer);

  const auto tokens = state().api.tokens();
  ASSERT_TRUE(tokens);
  // By the time saving fails, B's tokens have replaced A's and are kept, so current_auth names B.
  // A's database is closed and the sync pair stopped, and B's database file is never created.
  EXPECT_EQ(tokens->email, "b@example.com");
  EXPECT_EQ(current_auth(app(), state()).value(), std::optional(AccountUser{tokens->user_id, "b@example.com"}));
  EXPECT_FALSE(state().db->lock().is_open());
  EXPECT_FALSE(state().sync_stop.holds_sender());
  EXPECT_FALSE(fs::exists(data_dir() / "users" / (tokens->user_id + ".db")));
}

TEST_F(AuthTest, DatabaseThatCannotOpenLeavesTheSlotEmpty) {
  sign_in("a@example.com");
  auto [access, refresh] = dev_client().sign_up("b@example.com", kPassword);
  // The id is read from the sign-up token so that B's database path can be blocked before the
  // sign-in. SQLite can't open a folder as a database, so the failure comes at the opening step.
  const std::string b_user = *api::decode_token_user_id(access);
  fs::create_directories(data_dir() / "users" / (b_user + ".db") / "in-the-way");
  auto answer = login(shared_app(), state(), "b@example.com", kPassword);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("sqlite: ")) << answer.error();
  // auth.json is saved before the database is opened, so it names B even though the command fails.
  // Neither A's database nor B's is left in the slot.
  EXPECT_NE(file_text(auth_file()).find(b_user), std::string::npos);
  EXPECT_FALSE(state().db->lock().is_open());
  EXPECT_FALSE(state().sync_stop.holds_sender());
}

TEST_F(AuthTest, SignOutEndsTheSessionOnTheServerWithoutANonce) {
  sign_in("a@example.com");
  const auto refresh = *state().api.refresh_token();
  // Drops the requests of the sign-in, so the single one expected below is the sign-out's own.
  switches().clear_requests();
  EXPECT_EQ(logout(app(), state()), std::monostate{});

  auto requests = switches().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/auth/logout");
  EXPECT_FALSE(requests[0].had_nonce);
  EXPECT_TRUE(requests[0].had_bearer);
  // Offering the old refresh token again shows that the session was ended on the server and not
  // merely forgotten here.
  EXPECT_EQ(dev_client().call("POST", "/api/auth/refresh", api::to_json(api::RefreshRequest{refresh, std::nullopt})).status,
            401);
  EXPECT_FALSE(state().api.tokens());
  EXPECT_FALSE(fs::exists(auth_file()));
  EXPECT_FALSE(state().sync_stop.holds_sender());
  // With the slot empty, with_db must return its error and not the callback's 1.
  EXPECT_EQ(with_db(state(), [](const Connection&) { return 1; }), std::unexpected(std::string(kNoDatabaseOpen)));
}

TEST_F(AuthTest, SignOutOverABrokenSlotKeepsTheDatabaseOpen) {
  const AccountUser a = sign_in("a@example.com");
  break_slot(state());
  // The poisoned lock is reported, but only after the tokens, auth.json and the sync pair are
  // gone. Only the closing of the database is left undone, so A's stays open.
  EXPECT_EQ(error_of(logout(app(), state())), std::string(engine::kDbLockPoisoned));
  EXPECT_FALSE(state().api.tokens());
  EXPECT_FALSE(fs::exists(auth_file()));
  EXPECT_FALSE(state().sync_stop.holds_sender());
  EXPECT_EQ(open_user(), a.user_id);
}

TEST_F(AuthTest, SignOutStopsAtAnAuthFileThatCannotBeDeleted) {
  const AccountUser a = sign_in("a@example.com");
  fs::remove(auth_file());
  // The inner folder matters: std::filesystem::remove deletes an empty folder just as it does a
  // file, but fails on one that has contents.
  fs::create_directories(auth_file() / "in-the-way");
  auto answer = logout(app(), state());
  ASSERT_FALSE(answer);
  EXPECT_FALSE(answer.error().empty());
  EXPECT_FALSE(state().api.tokens());
  EXPECT_FALSE(state().sync_stop.holds_sender());
  // Sign-out stops at the failed delete, before it reaches the database, so the slot still holds
  // A's. The tokens and the sync pair were already dropped by then.
  EXPECT_EQ(open_user(), a.user_id);
}

TEST_F(AuthTest, DeletionWithoutTokensSendsNothing) {
  // Without tokens the command answers by itself; the empty request list shows that the password
  // never leaves the program.
  EXPECT_EQ(error_of(delete_account(app(), state(), kPassword)), std::string(kNotSignedIn));
  EXPECT_TRUE(switches().requests().empty());
}

// The files of a signed-in user, with a saved page in the "pages" folder.
struct UserFiles {
  fs::path db;
  fs::path pages;
};

class DeleteAccountTest : public AuthTest {
 protected:
  void SetUp() override {
    // Another user's file in the same folder serves as a control: a deletion that cleared the
    // whole users folder would take it along.
    other_ = data_dir() / "users" / "someone-else.db";
    fs::create_directories(other_.parent_path());
    std::ofstream(other_) << "x";
    user_ = sign_in("a@example.com");
    files_.db = *calyra_core::paths::database_path("qiro", user_.user_id);
    files_.pages = *calyra_core::paths::user_pages_dir(data_dir(), user_.user_id);
    fs::create_directories(files_.pages);
    std::ofstream(files_.pages / "page.mhtml") << "saved";
    // Sign-up and sign-in have already made requests; clearing them lets the tests compare the
    // full request list of the deletion alone.
    switches().clear_requests();
  }

  void expect_untouched() {
    EXPECT_TRUE(state().api.tokens());
    EXPECT_TRUE(fs::exists(auth_file()));
    EXPECT_TRUE(fs::exists(files_.db));
    EXPECT_TRUE(fs::exists(files_.pages / "page.mhtml"));
    EXPECT_EQ(open_user(), user_.user_id);
    EXPECT_TRUE(state().sync_stop.holds_sender());
  }

  void expect_all_gone() {
    EXPECT_FALSE(state().api.tokens());
    EXPECT_FALSE(state().sync_stop.holds_sender());
    EXPECT_FALSE(state().db->lock().is_open());
    // SQLite in WAL mode keeps the -wal and -shm files beside the database, and they can hold the
    // user's data too, so they must go with it.
    for (const auto& path : {files_.db, fs::path(files_.db.string() + "-wal"), fs::path(files_.db.string() + "-shm"),
                             files_.pages, auth_file()}) {
      EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::exists(other_));
    EXPECT_TRUE(fs::exists(data_dir() / "users"));
  }

  AccountUser user_;
  UserFiles files_;
  fs::path other_;
};

TEST_F(DeleteAccountTest, WrongPasswordKeepsEverything) {
  EXPECT_EQ(error_of(delete_account(app(), state(), "not-it")), std::string("HTTP 403 Forbidden: wrong password"));
  expect_untouched();
}

TEST_F(DeleteAccountTest, AgreedDeletionRemovesTheUsersFiles) {
  EXPECT_EQ(delete_account(app(), state(), kPassword), std::monostate{});
  expect_all_gone();
  // The correct password is refused now, which shows that the account itself is gone from the
  // server.
  EXPECT_EQ(dev_client().send("POST", "/api/auth/login", api::to_json(api::LoginRequest{"a@example.com", kPassword}))
                ->status,
            401);
}

TEST_F(DeleteAccountTest, EmptyAgreementIsSuccess) {
  // An empty body with status 200 counts as agreement, whereas the next test sends 200 with a body
  // that isn't JSON and expects an error with nothing removed.
  force("POST /api/account/delete", 200, "");
  EXPECT_EQ(delete_account(app(), state(), kPassword), std::monostate{});
  expect_all_gone();
}

TEST_F(DeleteAccountTest, AgreementThatIsNotJsonChangesNothing) {
  force("POST /api/account/delete", 200, "deleted");
  auto answer = delete_account(app(), state(), kPassword);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), calyra_core::json::parse_value("deleted").error().display());
  expect_untouched();
}

TEST_F(DeleteAccountTest, FirstRefusalIsRefreshedOnce) {
  // One forced 401 leads to a token refresh and a second attempt, which the server answers itself.
  // The request list pins that order and shows that the refresh happens once.
  force("POST /api/account/delete", 401, R"({"error":"token refused"})");
  EXPECT_EQ(delete_account(app(), state(), kPassword), std::monostate{});
  EXPECT_EQ(request_paths(), (std::vector<std::string>{"POST /api/account/delete 401", "POST /api/auth/refresh 200",
                                                        "POST /api/account/delete 200"}));
  expect_all_gone();
}

TEST_F(DeleteAccountTest, SecondRefusalIsFinal) {
  // A count of 2 refuses the repeated request as well. No second refresh follows, and the user
  // stays signed in with all files in place.
  force("POST /api/account/delete", 401, R"({"error":"token refused"})", 2);
  EXPECT_EQ(error_of(delete_account(app(), state(), kPassword)), std::string("HTTP 401 Unauthorized: token refused"));
  EXPECT_EQ(request_paths(), (std::vector<std::string>{"POST /api/account/delete 401", "POST /api/auth/refresh 200",
                                                        "POST /api/account/delete 401"}));
  expect_untouched();
}

TEST_F(DeleteAccountTest, BrokenSlotKeepsTheFiles) {
  break_slot(state());
  // The server has agreed by this point, so the tokens and the sync pair are dropped. The broken
  // slot then stops the command before any file is removed, and unlike a sign-out in the same
  // state it leaves auth.json behind.
  EXPECT_EQ(error_of(delete_account(app(), state(), kPassword)), std::string(engine::kDbLockPoisoned));
  EXPECT_FALSE(state().api.tokens());
  EXPECT_FALSE(state().sync_stop.holds_sender());
  EXPECT_EQ(open_user(), user_.user_id);
  EXPECT_TRUE(fs::exists(files_.db));
  EXPECT_TRUE(fs::exists(files_.pages / "page.mhtml"));
  EXPECT_TRUE(fs::exists(auth_file()));
}

// ---------------------------------------------------------------------------
// One user after another, with the first user's sync loop busy throughout.

class SwitchUserTest : public AuthTest {
 protected:
  SwitchUserTest() : AuthTest(true) {}

  std::vector<std::string> server_uuids(const std::string& email) {
    // Signing up with an address that already has an account still yields a token for it here, so
    // the helper can be used on both users. Asking the server directly, under a device id of its
    // own, shows what it stored without going through the app's databases.
    auto [access, refresh] = dev_client().sign_up(email, kPassword);
    auto reply = dev_client().call("POST", "/api/sync/pull", calyra_sync::to_json(calyra_sync::PullRequest{"probe", 0, "1.0.10", "linux", std::nullopt}), access);
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::vector<std::string> uuids;
    const auto page = nlohmann::json::parse(reply.body);
    for (const auto& op : page["operations"]) uuids.push_back(op["entity_uuid"]);
    return uuids;
  }
};

TEST_F(SwitchUserTest, NoOperationCrossesBetweenUsers) {
  // Each id marks one operation: kA is A's local change, kB is the list stored for B, and kBig is
  // the large list that fills A's account. Any id turning up under the wrong user shows a
  // crossing.
  constexpr const char* kA = "7a0c3a5e-0000-4000-8000-00000000000a";
  constexpr const char* kB = "7a0c3a5e-0000-4000-8000-00000000000b";
  constexpr const char* kBig = "7a0c3a5e-0000-4000-8000-0000000000ff";
  dev_client().sign_up("b@example.com", kPassword);
  const std::string op_b = R"({"device_id":"other","entity_type":"list","entity_uuid":")" + std::string(kB) +
                           R"(","operation":"create","value":{"name":"B list"},"timestamp":"2026-01-01 00:00:00.000"})";
  ASSERT_EQ(dev_client().call("POST", "/_dev/inject", R"({"email":"b@example.com","operations":[)" + op_b + "]}").status,
            200);
  // A's account is over its quota, so A's change stays pending while A's
  // loop keeps offering it; B's account has room for it.
  dev_client().sign_up("a@example.com", kPassword);
  const std::string big = R"({"device_id":"other","entity_type":"list","entity_uuid":")" + std::string(kBig) +
                          R"(","operation":"create","value":{"name":")" + std::string(4000, 'a') +
                          R"("},"timestamp":"2026-01-01 00:00:00.000"})";
  ASSERT_EQ(dev_client().call("POST", "/_dev/inject", R"({"email":"a@example.com","operations":[)" + big + "]}").status,
            200);
  // Set after both injections, so the large list is already stored: its name alone has 4000
  // characters against a limit of 3000, while B's short list stays well below.
  switches().set_quota(3000);

  const AccountUser a = sign_in("a@example.com");
  // Written to A's log as a local change, so A's loop finds it pending and tries to push it in
  // every round.
  with_conn([&](const Connection& conn) {
    ASSERT_TRUE(calyra_core::sync::record_local_op(conn, "list", kA, "create", std::nullopt, R"({"name":"A list"})"));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // A's loop at work

  // No sign-out comes first, so the sign-in itself has to stop A's pair before B's tokens and
  // database take over. A round still running could otherwise push A's change with B's token or
  // store B's list in A's database.
  auto b = login(shared_app(), state(), "b@example.com", kPassword);
  ASSERT_TRUE(b) << b.error();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // B's loop at work
  // Ends B's loop before the checks, so that they don't compete with further pushes and pulls.
  stop_sync_loop(state());

  // kA must be missing from both lists: B's account would have had room for it, so its absence
  // there shows that the change was never offered under B's session.
  EXPECT_EQ(server_uuids("b@example.com"), std::vector<std::string>{kB});
  EXPECT_EQ(server_uuids("a@example.com"), std::vector<std::string>{kBig});
  with_conn([&](const Connection& conn) {
    EXPECT_EQ(*conn.query_row<std::int64_t>("SELECT count(*) FROM lists WHERE uuid = ?1", {std::string(kB)}), 1);
  });
  // The slot now holds B's database, so A's file is opened directly by its path.
  auto a_db = calyra_core::db::open(calyra_core::paths::database_path("qiro", a.user_id)->string());
  ASSERT_TRUE(a_db);
  EXPECT_EQ(*a_db->query_row<std::int64_t>("SELECT count(*) FROM lists WHERE uuid = ?1", {std::string(kB)}), 0);
  auto pending = calyra_core::sync::pending_ops(*a_db);
  ASSERT_TRUE(pending);
  // A's change is still waiting in A's own log, neither lost in the switch nor marked as sent. The
  // large list isn't counted because it came from the server.
  ASSERT_EQ(pending->size(), 1u);
  EXPECT_EQ((*pending)[0].entity_uuid, kA);
}

}  // namespace
}  // namespace app_lib::commands
