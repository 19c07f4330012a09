// What the window survives, end to end: the page's web process killed (it
// comes back signed in, with a notice; killed twice within a minute, it
// shows the error screen instead of going round), and a user's database
// that cannot be opened at the start (the error screen names the reason and
// the file; nothing shows an empty account). Snapshots of each screen go to
// QIRO_WINDOW_SNAPSHOTS.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "gtk/support/controlled_program.h"
#include "gtk/support/stand_in_server.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kReady = std::chrono::seconds(180);  // a sanitizer build's page, on a busy machine
constexpr const char* kEmail = "survivor@example.com";

// Runs `script` (an async function body) until it answers `expected` or the
// ceiling passes; the last answer.
json wait_for(ControlledProgram& program, const std::string& script, const json& expected) {
  json answer;
  const auto deadline = Clock::now() + kReady;
  while (Clock::now() < deadline) {
    answer = program.ask({{"command", "eval"}, {"script", script}});
    if (answer.value("ok", json()) == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return answer;
}

// What the page shows, for a failure's message: the start of its text.
std::string page_text(ControlledProgram& program) {
  const std::string script = "return document.body ? document.body.innerText.slice(0, 400) : null;";
  return program.ask({{"command", "eval"}, {"script", script}}).dump();
}

// The parent of a process, from /proc; none when it is gone.
std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  char state = 0;
  int parent = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) != 2) return std::nullopt;
  return parent;
}

// The web processes below `program` (the sandbox may stand in between).
std::set<pid_t> web_processes(pid_t program) {
  std::set<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    if (!command.starts_with("WebKitWebProces")) continue;
    const pid_t pid = std::stoi(name);
    for (std::optional<pid_t> up = parent_of(pid); up && *up > 1; up = parent_of(*up)) {
      if (*up == program) {
        found.insert(pid);
        break;
      }
    }
  }
  return found;
}

void kill_web_process(ControlledProgram& program) {
  const auto pids = web_processes(program.pid());
  ASSERT_FALSE(pids.empty()) << "no web process below the program";
  for (pid_t pid : pids) ASSERT_EQ(::kill(pid, SIGKILL), 0) << pid;
}

void write_snapshot(ControlledProgram& program, const std::string& name) {
  json shot = program.ask({{"command", "snapshot"}});
  ASSERT_TRUE(shot.contains("ok")) << name << ": " << shot.dump();
  gsize length = 0;
  guchar* png = g_base64_decode(shot["ok"]["png"].get<std::string>().c_str(), &length);
  const fs::path folder = QIRO_WINDOW_SNAPSHOTS;
  fs::create_directories(folder);
  std::ofstream(folder / (name + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png), static_cast<std::streamsize>(length));
  g_free(png);
}

// The signed-in frame with the notice of a reloaded page.
const std::string kReloadedSignedIn =
    std::string("const notice = document.querySelector('[data-testid=\"page-reloaded\"]');"
                "return {notice: notice ? notice.innerText.includes(\"The window's page stopped and was reloaded.\") "
                ": false, signedIn: document.querySelector('[title=\"") +
    kEmail + "\"]') !== null};";

// The error screen, and whether its box says `text`.
std::string error_screen_saying(const std::string& text) {
  return "const alert = document.querySelector('[role=\"alert\"]');"
         "if (!alert) return null;"
         "return {heading: alert.querySelector('h1').textContent, says: alert.querySelector('pre').textContent.includes(" +
         json(text).dump() + ")};";
}

const json kErrorScreenSays = {{"heading", "Something went wrong"}, {"says", true}};

class PageRecovery : public ::testing::Test {
 protected:
  TempFolder folder;
  StandInServer server{{"--state-dir", (folder.path() / "server").string()}};

  std::unique_ptr<ControlledProgram> start() {
    auto program = std::make_unique<ControlledProgram>(QIRO_APP, folder.path(), std::vector<std::string>{},
                                                       std::vector<std::pair<std::string, std::string>>{
                                                           {"QIRO_SERVER_URL", server.url()}});
    EXPECT_TRUE(program->connect());
    return program;
  }

  // A new account, then the page again, which shows it signed in.
  void sign_up(ControlledProgram& program) {
    json loaded = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('current_auth')", nullptr);
    ASSERT_EQ(loaded, json({{"ok", nullptr}}));
    json signed_up = program.ask(
        {{"command", "eval"},
         {"script", std::string("const user = await window.__QIRO_IPC__.invoke('register', {email: '") + kEmail +
                        "', password: 'secret-pass'});"
                        "setTimeout(() => location.reload(), 0); return user.email;"}});
    ASSERT_EQ(signed_up, json({{"ok", kEmail}}));
    json framed = wait_for(program, std::string("return document.querySelector('[title=\"") + kEmail + "\"]') !== null;",
                           true);
    ASSERT_EQ(framed, json({{"ok", true}})) << "the signed-in frame never showed; the page shows " << page_text(program);
  }

  static void quit(ControlledProgram& program) {
    EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
    EXPECT_EQ(program.wait_exit(), 0);
  }

  // A first run that signs up and quits: its user's database file, closed
  // with no journal beside it (empty, with a failure, when there is none).
  fs::path signed_up_database() {
    {
      auto program = start();
      sign_up(*program);
      if (HasFatalFailure()) return {};
      quit(*program);
    }
    fs::path database;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "data")) {
      if (entry.path().extension() == ".db" && entry.path().parent_path().filename() == "users") database = entry.path();
    }
    EXPECT_FALSE(database.empty()) << "no user database under " << folder.path();
    if (!database.empty())
      for (const char* suffix : {"-wal", "-shm"}) fs::remove(database.string() + suffix);
    return database;
  }

  // The started `program` shows the error screen naming `database`, its
  // reason starting with `reason`, and nothing of an empty account; a
  // snapshot of it.
  static void expect_error_screen(ControlledProgram& program, const fs::path& database, const std::string& reason,
                                  const char* snapshot) {
    json shown = wait_for(program, error_screen_saying(database.string()), kErrorScreenSays);
    ASSERT_EQ(shown, json({{"ok", kErrorScreenSays}})) << shown.dump();
    json said = run_in_page(program, "return document.querySelector('[role=\"alert\"] pre').textContent;");
    ASSERT_TRUE(said.contains("ok")) << said.dump();
    EXPECT_TRUE(said["ok"].get<std::string>().starts_with(reason)) << said.dump();
    json empty_account = run_in_page(program, "return document.body.innerText.includes('Create or select a list');");
    EXPECT_EQ(empty_account, json({{"ok", false}}));
    write_snapshot(program, snapshot);
  }
};

TEST_F(PageRecovery, AKilledPageComesBackSignedInAndASecondKillWithinAMinuteShowsTheErrorScreen) {
  ASSERT_FALSE(server.url().empty()) << "the stand-in server printed no address";
  auto program = start();
  sign_up(*program);
  if (HasFatalFailure()) return;

  kill_web_process(*program);
  if (HasFatalFailure()) return;
  json back = wait_for(*program, kReloadedSignedIn, json{{"notice", true}, {"signedIn", true}});
  ASSERT_EQ(back, json({{"ok", {{"notice", true}, {"signedIn", true}}}})) << back.dump() << "; the page shows "
                                                                        << page_text(*program);
  write_snapshot(*program, "page-reloaded");
  // The commands answer the new page.
  json lists = run_in_page(*program, "return (await window.__QIRO_IPC__.invoke('list_lists')).length >= 0;");
  EXPECT_EQ(lists, json({{"ok", true}})) << lists.dump();

  kill_web_process(*program);
  if (HasFatalFailure()) return;
  json stopped = wait_for(*program, error_screen_saying("stopped twice within a minute"), kErrorScreenSays);
  ASSERT_EQ(stopped, json({{"ok", kErrorScreenSays}})) << stopped.dump();
  write_snapshot(*program, "page-stopped-again");

  // Its Reload starts the interface as usual, with no notice left over.
  program->ask({{"command", "eval"}, {"script", "setTimeout(() => location.reload(), 0); return null;"}});
  json reloaded = wait_for(*program, kReloadedSignedIn, json{{"notice", false}, {"signedIn", true}});
  EXPECT_EQ(reloaded, json({{"ok", {{"notice", false}, {"signedIn", true}}}})) << reloaded.dump() << "; the page shows "
                                                                               << page_text(*program);
  quit(*program);
}

// The file of the user's database replaced by something that is no
// database (as root, which reads and writes past file modes, a read-only
// folder stops nothing; the native start-up test makes that case as an
// ordinary user).
TEST_F(PageRecovery, AnUnreadableDatabaseShowsTheErrorScreenWithItsReasonAndPath) {
  ASSERT_FALSE(server.url().empty()) << "the stand-in server printed no address";
  const fs::path database = signed_up_database();
  if (HasFailure()) return;
  std::ofstream(database, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');

  auto program = start();
  expect_error_screen(*program, database, "Your data could not be opened: sqlite: ", "database-unreadable");
  if (HasFatalFailure()) return;
  json synced = run_in_page(*program, R"(
    const ipc = window.__QIRO_IPC__;
    const statuses = [];
    const handler = ipc.callback((message) => statuses.push(message.payload.status));
    await ipc.invoke("plugin:event|listen", {event: "sync-status", target: {kind: "Any"}, handler});
    const answer = await ipc.invoke("sync_now").then(() => "synced", (e) => e);
    return {answer, statuses};)");
  EXPECT_EQ(synced, json({{"ok", {{"answer", "no database open"}, {"statuses", {"error"}}}}})) << synced.dump();
  quit(*program);
}

// Marks a folder immutable, so that not even the superuser adds a file to
// it (a window run as root writes past every mode), until this ends.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    if (fd_ < 0) return;
    int flags = 0;
    set_ = ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
  }
  ~ImmutableFolder() {
    if (set_) {
      int flags = 0;
      if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
    }
    if (fd_ >= 0) ::close(fd_);
  }
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;
  bool set() const { return set_; }

 private:
  int fd_;
  bool set_ = false;
};

// The folder of the user's database made read-only after a first run: the
// next start shows the error screen with the reason and the path. A folder
// of the user's own the start would make private (and writable) again, so
// the folder is made immutable, which needs the superuser and a file
// system that keeps the flag.
TEST_F(PageRecovery, AReadOnlyDatabaseFolderShowsTheErrorScreenWithItsPath) {
  ASSERT_FALSE(server.url().empty()) << "the stand-in server printed no address";
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make the folder immutable";
  const fs::path database = signed_up_database();
  if (HasFailure()) return;
  ImmutableFolder read_only(database.parent_path());
  if (!read_only.set()) GTEST_SKIP() << "the file system keeps no immutable flag: " << database.parent_path();
  std::ofstream(database.parent_path() / "probe");
  std::error_code ec;
  ASSERT_FALSE(fs::exists(database.parent_path() / "probe", ec)) << "the folder still takes a new file";

  auto program = start();
  expect_error_screen(*program, database, "Your data could not be opened: ", "database-folder-read-only");
  quit(*program);
}

}  // namespace
}  // namespace app_lib::gtk::testing
