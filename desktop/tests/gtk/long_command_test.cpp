// A long command leaves the window serving the page: while the application
// reads a list of 50,000 tasks, a trivial script evaluated in the page is
// answered within 100 ms, and the list arrives whole. The tasks
// are written straight into the signed-in user's database file, which takes
// a second where adding them one call at a time would take minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "calyra_core/sqlite.h"
#include "gtk/support/controlled_program.h"
#include "gtk/support/stand_in_server.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kTasks = 50'000;
// A page script is answered within 100 ms; on a machine shared with other
// builds the scheduler may hold one answer longer now and then, never for
// the seconds a held window takes. A loaded machine stretches the whole
// reading too, so the longest answer is measured against this run's own
// reading: a held window answers once, only after the whole of it.
constexpr auto kAnswer = std::chrono::milliseconds(100);
constexpr auto kHeldAnswer = std::chrono::milliseconds(1000);
constexpr int kHeldShareOfReading = 4;

// The signed-in user's database: the one "<user>.db" under a "users" folder.
std::optional<std::filesystem::path> user_database(const std::filesystem::path& data_home) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_home)) {
    const auto& path = entry.path();
    if (entry.is_regular_file() && path.extension() == ".db" && path.parent_path().filename() == "users") return path;
  }
  return std::nullopt;
}

// Adds the tasks to the list in one statement, each with its own uuid and
// place, as the application's own rows have them.
void seed_tasks(const std::filesystem::path& database, std::int64_t list_id) {
  auto conn = calyra_core::sql::Connection::open(database.string());
  ASSERT_TRUE(conn) << conn.error().display();
  // The application may be writing to it meanwhile (its sync loop).
  ASSERT_TRUE(conn->execute_batch("PRAGMA busy_timeout = 10000"));
  auto added = conn->execute(
      "INSERT INTO tasks (list_id, title, position, uuid) "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
      "SELECT ?1, 'Task ' || i, i * 1000, lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || "
      "substr(hex(randomblob(2)), 2) || '-' || substr('89ab', abs(random()) % 4 + 1, 1) || "
      "substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))) FROM n",
      {list_id, std::int64_t{kTasks}});
  ASSERT_TRUE(added) << added.error().display();
  EXPECT_EQ(*added, kTasks);
}

TEST(LongCommand, ThePageIsAnsweredWithin100MsWhileAListOf50000TasksIsRead) {
  TempFolder folder;
  StandInServer server({"--state-dir", (folder.path() / "server").string()});
  ASSERT_FALSE(server.url().empty()) << "the stand-in server printed no address";
  ControlledProgram program(QIRO_APP, folder.path(), {}, {{"QIRO_SERVER_URL", server.url()}});
  ASSERT_TRUE(program.connect());
  json loaded = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('current_auth')", nullptr);
  ASSERT_EQ(loaded, json({{"ok", nullptr}}));

  json list = run_in_page(program,
                          "await window.__QIRO_IPC__.invoke('register', {email: 'long@example.com', password: "
                          "'a long enough password'});"
                          "return await window.__QIRO_IPC__.invoke('add_task_list', {name: 'Years', kind: 'list'});");
  ASSERT_TRUE(list.contains("ok") && list["ok"].is_number_integer()) << list.dump();
  const auto database = user_database(folder.path() / "data");
  ASSERT_TRUE(database) << "no user database under " << folder.path();
  seed_tasks(*database, list["ok"].get<std::int64_t>());
  if (HasFatalFailure()) return;

  const auto began = Clock::now();
  json started = program.ask(
      {{"command", "eval"},
       {"script", "window.__listing = {state: 'running'};"
                  "window.__QIRO_IPC__.invoke('list_tasks', {listId: " +
                      list["ok"].dump() +
                      "}).then("
                      "(tasks) => { window.__listing = {state: 'done', count: tasks.length}; },"
                      "(e) => { window.__listing = {state: 'failed', error: String(e)}; });"
                      "return null;"}});
  ASSERT_EQ(started, json({{"ok", nullptr}}));

  // Every answer the page gave while the list was still being read; the one
  // that saw it arrive may have waited behind the list's own delivery.
  std::vector<Clock::duration> answers;
  Clock::duration last{};
  json state;
  const auto deadline = Clock::now() + std::chrono::minutes(3);
  while (Clock::now() < deadline) {
    const auto asked = Clock::now();
    json answer = program.ask({{"command", "eval"}, {"script", "return window.__listing;"}});
    last = Clock::now() - asked;
    state = answer.value("ok", json());
    if (state.value("state", "") != "running") break;
    answers.push_back(last);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto read_in = Clock::now() - began;
  ASSERT_EQ(state.value("state", ""), "done") << state.dump();
  EXPECT_EQ(state["count"], kTasks);

  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  const auto ms = [](Clock::duration d) { return duration_cast<microseconds>(d).count() / 1000.0; };
  std::sort(answers.begin(), answers.end());
  const auto longest = answers.empty() ? Clock::duration{} : answers.back();
  const auto at = [&](double share) {
    return answers.empty() ? Clock::duration{} : answers[static_cast<std::size_t>(share * (answers.size() - 1))];
  };
  const auto median = at(0.5), p98 = at(0.98);
  std::printf("the list arrived in %.0f ms; the page answered %zu times meanwhile: median %.1f ms, 98th percentile "
              "%.1f ms, longest %.1f ms (%.1f ms for the answer that saw the list arrive)\n",
              ms(read_in), answers.size(), ms(median), ms(p98), ms(longest), ms(last));
  RecordProperty("answers", static_cast<int>(answers.size()));
  RecordProperty("longest_us", static_cast<int>(duration_cast<microseconds>(longest).count()));
  // Enough answers to tell the page was served all along the reading (a
  // window held by the command answers only once the list is there).
  EXPECT_GE(answers.size(), 5u);
  EXPECT_LE(p98, kAnswer);
  EXPECT_LE(longest, std::max<Clock::duration>(kHeldAnswer, read_in / kHeldShareOfReading));

  EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
  EXPECT_EQ(program.wait_exit(), 0);
}

}  // namespace
}  // namespace app_lib::gtk::testing
