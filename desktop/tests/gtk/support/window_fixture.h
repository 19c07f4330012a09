// The real window in the test process, under the virtual X server: a small
// test page served from an asset table, a recording stand-in dispatcher, and
// a way to run async JavaScript in the page and read its JSON result.
//
// Stand-in commands: "echo" answers its JSON argument (or, for a raw body,
// {"body": [bytes], "headers": {…}}); "later" answers "done" from a worker
// thread after 30 ms (or {"ms": n}); "big" answers {"count": n} from a worker thread with the n strings
// "item 00000000 é\"" … (numbered, escapes and all); "told" sends the event
// "tick" {"n": "told"} from a worker thread and then answers "done" (or,
// given {"fail": true}, rejects with "refused"); "not_json" answers text
// that is no JSON (resolving, or given {"fail": true} rejecting); "ticks"
// answers null
// and then sends the event "tick" five times from a worker thread,
// {"n": 0…4}. Anything else is not found.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_lib/gtk/main_window.h"
#include "shell/support/asset_fixture.h"

namespace app_lib::gtk::testing {

// A test program's main: GTK first, then every test.
int run_all_tests(int argc, char** argv);

// The ceilings of the waits below: the window loads and answers as slowly as
// a loaded machine runs a sanitizer build, and a slow answer is not a fault.
inline constexpr int kLoadCeilingMs = 180'000;
inline constexpr int kAnswerCeilingMs = 120'000;

// Runs the default main context until `done` or `timeout_ms` elapsed.
bool spin_until(const std::function<bool()>& done, int timeout_ms = kAnswerCeilingMs);
void spin_for(int milliseconds);

// The window with the test page, open and loaded. The page's assets carry
// a 16 × 16 window icon and "/frame-probe.js", a script that posts its
// parent what it can reach: {origin, bridge (typeof the bridge), storage
// ("read" or the error's name), call (the status of a call to "echo", or
// "failed"), answer (that call's response text)}.
class TestWindow {
 public:
  // Persistent web data and window state under `folder` when given; the
  // interface from `source` (a loopback server standing in for the
  // development server) instead of the test assets when given.
  // `frame_sources`: the origins the page may frame (WindowOptions).
  explicit TestWindow(std::optional<std::filesystem::path> folder = std::nullopt,
                      std::optional<shell::InterfaceSource> source = std::nullopt,
                      std::vector<std::string> frame_sources = {});
  ~TestWindow();

  // Runs `body` as the body of an async function in the page; the result is
  // {"ok": value} or {"error": text of the rejection}.
  nlohmann::json run(std::string_view body, int timeout_ms = kAnswerCeilingMs);

  MainWindow& window() { return *window_; }
  std::vector<std::string> commands() const;
  std::vector<shell::IpcCall> calls() const;
  std::vector<std::string> diagnostics() const;
  bool setup_ran_first() const { return setup_ran_first_; }

 private:
  bool dispatch(shell::IpcCall call);

  shell::FixtureTable table_;
  std::unique_ptr<MainWindow> window_;
  mutable std::mutex mutex_;
  std::vector<shell::IpcCall> calls_;
  std::vector<std::string> diagnostics_;
  std::vector<std::thread> workers_;
  bool setup_done_ = false;
  bool setup_ran_first_ = true;
};

// Answers the dialog that opens next: every 20 ms, `answer` is offered each
// open toplevel window until it returns true for one (having answered it).
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::function<bool(GtkWindow*)> answer);
  ~DialogAnswerer();
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

 private:
  static gboolean tick(gpointer self);
  std::function<bool(GtkWindow*)> answer_;
  guint source_ = 0;
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace app_lib::gtk::testing
