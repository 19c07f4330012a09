// Start-up: from the start of the process to the interface's first painted
// frame, for the application built for benchmarks (it writes "qiro: first
// paint" to standard error when the page marks that frame), against the raw
// baseline: a bare WebKitGTK window of the same size that loads a one-line
// page from the same application scheme and says the same when that page's
// first frame is painted. Both are started by this program, in turns, each
// in a scratch home of its own; the time is taken from just before the
// spawn to the moment the line arrives.
//
// Two cases: signed out (no stored session), and signed in with a stored
// session and a database of 10,000 tasks (the server address points at a
// closed port, so the sync loop finds the server offline). Each prints the
// medians and the ratio, ours over the bare window (target: at most 1.5).
//
// Needs a display: `make bench` runs it under xvfb-run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "calyra_app_shared/api/token_file.h"
#include "calyra_core/models/list.h"
#include "calyra_core/paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qiro_bench::die;
using qiro_bench::must;

constexpr std::string_view kMark = "qiro: first paint";
constexpr int kRounds = 5;
constexpr int kTasks = 10'000;
constexpr auto kTimeout = std::chrono::seconds(90);
constexpr const char* kUserId = "5b0f5c1e-8a5d-4c1a-9e51-3d2f7a6b9c10";

// --- the bare window (this program run with --bare-window)

constexpr std::string_view kOneLinePage =
    "<!doctype html><p>qiro</p><script>requestAnimationFrame(() => requestAnimationFrame(() => "
    "webkit.messageHandlers.qiroFirstPaint.postMessage(null)))</script>";

int bare_window(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(
      context, "qiro",
      [](WebKitURISchemeRequest* request, gpointer) {
        GInputStream* page = g_memory_input_stream_new_from_data(kOneLinePage.data(),
                                                                 static_cast<gssize>(kOneLinePage.size()), nullptr);
        webkit_uri_scheme_request_finish(request, page, static_cast<gint64>(kOneLinePage.size()), "text/html");
        g_object_unref(page);
      },
      nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "qiro");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::qiroFirstPaint",
                   G_CALLBACK(+[](WebKitUserContentManager*, gpointer, gpointer) {
                     std::fprintf(stderr, "%s\n", std::string(kMark).c_str());
                     std::fflush(stderr);
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "qiroFirstPaint");
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "qiro://localhost/");
  gtk_main();
  return 0;
}

// --- the runs

// A scratch home: the environment a started program sees.
struct Home {
  fs::path root;
  std::vector<std::string> env;
};

Home make_home(const fs::path& root) {
  fs::create_directories(root);
  Home home{root, {}};
  auto set = [&](const std::string& name, const std::string& value) { home.env.push_back(name + "=" + value); };
  auto replaced = [](std::string_view entry) {
    for (std::string_view name : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                  "DBUS_SESSION_BUS_ADDRESS=", "QIRO_SERVER_URL=", "CALYRA_SERVER_URL=",
                                  "NO_AT_BRIDGE="})
      if (entry.starts_with(name)) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) home.env.emplace_back(*e);
  set("HOME", root.string());
  set("XDG_DATA_HOME", (root / "data").string());
  set("XDG_CONFIG_HOME", (root / "config").string());
  set("XDG_CACHE_HOME", (root / "cache").string());
  // The same for both programs: no session bus (so no wait for one) and no
  // accessibility bus; a server address on a port nobody listens at.
  set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string());
  set("NO_AT_BRIDGE", "1");
  set("QIRO_SERVER_URL", "http://127.0.0.1:9");
  return home;
}

// Milliseconds from the spawn of `argv` to its first-paint line.
double time_to_first_paint(const std::vector<std::string>& args, const Home& home) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) die("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, home.root.c_str());
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : home.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) die("spawn " + args[0]);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);

  std::string seen;
  double elapsed = -1;
  char buffer[4096];
  while (elapsed < 0) {
    const auto left = kTimeout - (std::chrono::steady_clock::now() - start);
    if (left <= std::chrono::milliseconds(0)) break;
    pollfd fd{pipe_fds[0], POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())) <= 0)
      break;
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find(kMark) != std::string::npos)
      elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipe_fds[0]);
  if (elapsed < 0) die(args[0] + " painted no first frame; its standard error:\n" + seen);
  return elapsed;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A stored session and a database of `kTasks` tasks in one list, where the
// application looks for them under `home`.
fs::path sign_in(const Home& home) {
  ::setenv("XDG_DATA_HOME", (home.root / "data").c_str(), 1);
  ::setenv("HOME", home.root.c_str(), 1);
  const auto store = "qiro";
  const auto auth_path = must(calyra_core::paths::data_file_path(store, calyra_app_shared::api::kAuthFileName), "path");
  fs::create_directories(auth_path.parent_path());
  {
    std::ofstream out(auth_path, std::ios::binary | std::ios::trunc);
    out << calyra_app_shared::api::auth_file_text({kUserId, "bench@example.com", "access", "refresh"});
    if (!out) die("auth.json not written");
  }
  fs::permissions(auth_path, fs::perms::owner_read | fs::perms::owner_write);
  const auto db_path = must(calyra_core::paths::database_path(store, kUserId), "database path");
  fs::create_directories(db_path.parent_path());
  auto conn = must(calyra_core::db::open(db_path.string()), "open");
  const auto list_id =
      must(calyra_core::models::list::add_task_list_with_kind(conn, "Everything", std::nullopt, "list"), "list");
  sqlite3* db = conn.handle();
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO tasks (uuid, list_id, title, completed, position, created_at, updated_at) "
                         "VALUES (lower(hex(randomblob(16))), ?1, ?2, ?3, ?4, '2026-01-01 00:00:00', "
                         "'2026-01-01 00:00:00')",
                         -1, &insert, nullptr) != SQLITE_OK)
    die(sqlite3_errmsg(db));
  for (int n = 0; n < kTasks; ++n) {
    const std::string title = "Task number " + std::to_string(n);
    sqlite3_bind_int64(insert, 1, list_id);
    sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 3, n % 5 == 0 ? 1 : 0);
    sqlite3_bind_int64(insert, 4, 1000 * (n + 1));
    if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  return db_path;
}

template <class Check>
void compare(const char* name, const std::string& self, const Home& ours, const Home& bare, Check after_first) {
  const std::vector<std::string> app{QIRO_APP};
  const std::vector<std::string> window{self, "--bare-window"};
  // One start of each first, unmeasured: the web view's caches and the
  // profile folders are made, as they are on every start but a user's first.
  time_to_first_paint(app, ours);
  after_first();
  time_to_first_paint(window, bare);
  std::vector<double> app_ms, window_ms;
  for (int round = 0; round < kRounds; ++round) {
    window_ms.push_back(time_to_first_paint(window, bare));
    app_ms.push_back(time_to_first_paint(app, ours));
  }
  const double a = median(app_ms), w = median(window_ms);
  std::printf("startup/%-10s qiro %7.1f ms   bare window %7.1f ms   ratio %.2f (target <= 1.5)\n", name, a, w, a / w);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return bare_window(argc, argv);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) die("no display: run it under xvfb-run -a");
  calyra_core::sql::configure_sqlite_library();
  const std::string self = fs::canonical("/proc/self/exe").string();
  qiro_bench::TempFolder scratch("qiro-bench-startup");

  compare("signed_out", self, make_home(scratch.path() / "out"), make_home(scratch.path() / "bare-out"), [] {});

  const Home signed_in = make_home(scratch.path() / "in");
  const fs::path database = sign_in(signed_in);
  compare("signed_in", self, signed_in, make_home(scratch.path() / "bare-in"), [&] {
    // A signed-in start opens the database, which drops the Inbox that the
    // migrations seeded into a database without anything of the server's.
    auto conn = must(calyra_core::db::open(database.string()), "reopen");
    const auto seeded = must(conn.query_row<std::int64_t>("SELECT count(*) FROM lists WHERE id = 1", {}), "lists");
    if (seeded != 0) die("the signed-in start did not open the user's database");
  });
  return 0;
}
