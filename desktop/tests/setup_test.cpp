#include "app_lib/startup/setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <thread>

#include "app_lib/commands/auth.h"
#include "app_lib/commands/session.h"
#include "app_lib/commands/store.h"
#include "app_lib/commands/tasks.h"
#include "calyra_app_shared/api/token_file.h"
#include "calyra_core/paths.h"
#include "support/app_fixture.h"
#include "support/ordinary_user.h"
#include "support/saved_pages.h"

namespace app_lib::startup {
namespace {

namespace fs = std::filesystem;
using calyra_app_shared::testing::read_file;
using calyra_app_shared::testing::write_file;
using commands::testing::ActingAsOrdinaryUser;
using commands::testing::AppTest;

class SetupApp : public AppTest {
 protected:
  void store_session(const std::string& user_id) {
    calyra_app_shared::api::AuthTokens tokens{user_id, "a@example.com", "access", "refresh"};
    ASSERT_TRUE(calyra_app_shared::api::save_auth_file(commands::store_name(), tokens).has_value());
  }
  fs::path database_file(const std::string& user_id) {
    auto path = calyra_core::paths::database_path(commands::store_name(), user_id);
    EXPECT_TRUE(path.has_value());
    return *path;
  }

  // The start with a stored session whose database `file` does not open.
  void expect_open_failure_shown(const fs::path& file) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(setup_app(shared_app()), SetupOutcome::database_failed);
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[db] could not open the database at start-up: ", 0), 0u) << err;
    expect_failure_answers(file);
  }

  void expect_failure_answers(const fs::path& file) {
    ASSERT_TRUE(state().api.tokens().has_value());
    const auto user = commands::current_auth(app(), state());
    ASSERT_FALSE(user.has_value()) << "the page would show an account without its data";
    EXPECT_EQ(user.error().rfind(commands::kOpenFailurePrefix, 0), 0u) << user.error();
    EXPECT_NE(user.error().find("(" + file.string() + ")"), std::string::npos) << user.error();
    EXPECT_GT(user.error().size(), commands::kOpenFailurePrefix.size() + file.string().size() + 3) << "with a reason";
    EXPECT_EQ(commands::list_lists(state()).error(), "no database open");
    EXPECT_FALSE(state().sync_stop.holds_sender());

    app().clear();
    EXPECT_EQ(commands::sync_now(app()), std::unexpected(std::string("no database open")));
    EXPECT_EQ(app().events(), (std::vector<commands::testing::Emitted>{
                                  {"sync-status", R"({"status":"error","warning":"no database open"})"}}));
  }
};

TEST_F(SetupApp, WithoutStoredSessionEndsSignedOut) {
  EXPECT_EQ(setup_app(shared_app()), SetupOutcome::signed_out);
  EXPECT_FALSE(state().api.tokens().has_value());
  EXPECT_EQ(commands::list_lists(state()).error(), "no database open");
  EXPECT_FALSE(state().sync_stop.holds_sender());
}

// A user's data that cannot be opened at the start is said to be so, with
// the reason and the file, never shown as an empty account: the session
// stays, current_auth answers the failure, every command and sync_now
// answer "no database open", and the sync status is an error, not idle.
TEST_F(SetupApp, DatabaseThatDoesNotOpenKeepsTheSessionAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      // A folder where the database file belongs cannot be opened as one.
      {"a folder in its place", [](const fs::path& file) { fs::create_directories(file); }},
      {"not a database", [](const fs::path& file) { write_file(file, std::string(8192, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands::end_session(state());
    state().open_failure.set(std::nullopt);
    const fs::path file = database_file("u1");
    fs::remove_all(file);
    c.spoil(file);
    store_session("u1");
    expect_open_failure_shown(file);
  }
}

// A users folder its user may not write to, with the database made on an
// earlier start or none yet: the start says so, as for any database that
// does not open. The folder is another user's (root's) and the start runs
// as `nobody`, who owns the rest of the data: a folder of the user's own
// the start would make private again, read-only or not, and the superuser
// writes past every mode.
TEST_F(SetupApp, AUsersFolderThatMayNotBeWrittenToSaysSo) {
  ActingAsOrdinaryUser acting;
  if (!acting.is_superuser()) GTEST_SKIP() << "only the superuser can give the users folder to another user";
  for (const bool made_before : {true, false}) {
    SCOPED_TRACE(made_before ? "the database made on an earlier start" : "no database yet");
    commands::end_session(state());
    state().open_failure.set(std::nullopt);
    const fs::path file = database_file("u1");
    const fs::path users = file.parent_path();
    fs::remove_all(users);
    fs::create_directories(users);
    store_session("u1");
    if (made_before) {
      ASSERT_EQ(setup_app(shared_app()), SetupOutcome::running);
      commands::stop_sync_loop(state());
      commands::end_session(state());
      ASSERT_TRUE(fs::exists(file));
      store_session("u1");
    }
    for (const auto& entry : fs::recursive_directory_iterator(home().root())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), acting.uid(), acting.gid()), 0) << entry.path();
    }
    ASSERT_EQ(::chown(home().root().c_str(), acting.uid(), acting.gid()), 0);
    ASSERT_EQ(::chown(users.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(users.c_str(), 0755), 0);
    const std::string why_not = acting.enter();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    ASSERT_NE(::faccessat(AT_FDCWD, users.c_str(), W_OK, AT_EACCESS), 0) << "the start may add to " << users;
    expect_open_failure_shown(file);
    acting.leave();
  }
}

TEST_F(SetupApp, StoredSessionOpensTheDatabaseAndStartsTheTasks) {
  store_session("u1");
  EXPECT_EQ(setup_app(shared_app()), SetupOutcome::running);
  ASSERT_TRUE(state().api.tokens().has_value());
  EXPECT_EQ(state().api.tokens()->user_id, "u1");
  EXPECT_TRUE(commands::list_lists(state()).has_value());
  EXPECT_TRUE(state().sync_stop.holds_sender());
  commands::stop_sync_loop(state());
}

TEST_F(SetupApp, ASessionMadeWithAnotherServerIsNoneOfThisRun) {
  calyra_app_shared::api::AuthTokens tokens{"u1", "a@example.com", "access", "refresh"};
  ASSERT_TRUE(calyra_app_shared::api::save_auth_file_for(commands::store_name(), "https://other.example", tokens));
  const auto file = calyra_core::paths::data_file_path(commands::store_name(), "auth.json").value();
  const auto before = read_file(file);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(setup_app(shared_app()), SetupOutcome::signed_out);
  EXPECT_FALSE(state().api.tokens().has_value());
  EXPECT_EQ(read_file(file), before);  // kept for a run against its own server

  ASSERT_TRUE(calyra_app_shared::api::save_auth_file_for(commands::store_name(), state().api.base_url(), tokens));
  EXPECT_EQ(setup_app(shared_app()), SetupOutcome::running);
  EXPECT_EQ(state().api.tokens()->user_id, "u1");
  commands::stop_sync_loop(state());
}

// The copy is file work off the start's path; it still happens at each start.
TEST_F(SetupApp, RefreshesAStaleExtensionCopyBesideTheStart) {
  const auto resources = home().root() / "resources";
  write_file(resources / "ext" / "manifest.json", R"({"version":"1.2.0"})");
  write_file(resources / "ext" / "background.js", "// background");
  app().set_folders(std::nullopt, std::nullopt, resources);
  const auto copy = home().data_dir(std::string(commands::store_name())) / "extension" / "chrome";
  write_file(copy / "manifest.json", R"({"version":"1.0.0"})");

  EXPECT_EQ(setup_app(shared_app()), SetupOutcome::signed_out);

  // The copy runs beside the start, file by file: wait for all of it.
  const auto copied = [&] {
    return read_file(copy / "manifest.json") == R"({"version":"1.2.0"})" && fs::exists(copy / "background.js");
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!copied() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read_file(copy / "manifest.json"), R"({"version":"1.2.0"})");
  EXPECT_TRUE(fs::exists(copy / "background.js"));
}

}  // namespace
}  // namespace app_lib::startup
