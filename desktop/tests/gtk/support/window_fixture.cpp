/*
 * Runs a real window inside the test process and drives it from the test's own thread by iterating
 * the default main context. The TestWindow constructor opens the page and waits for its load, the
 * dispatcher records each call and answers a few fixed commands, and run evaluates a script and
 * waits for its JSON. Some answers and events come from worker threads, so the recorded calls and
 * diagnostics sit behind one mutex and the workers are joined before the window goes. The dialog
 * answerer is a timer on the same context, so it acts only while something iterates that context.
 */
#include "gtk/support/window_fixture.h"

#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "app_lib/gtk/page_script.h"

namespace app_lib::gtk::testing {
namespace {

constexpr std::string_view kTestPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>test page</title></head>
<body><p>test page</p></body></html>)";

// The fill colour reads as RGBA, so 0x3366ccff is red 0x33, green 0x66, blue 0xcc and fully
// opaque.
shell::Bytes test_icon() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  // The bytes are copied here because the buffer belongs to GLib and is freed on the next line.
  shell::Bytes png(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// A script of the application's origin, which a framed document may load
// under the page's policy: it tells the page what it could reach from there.
constexpr std::string_view kFrameProbe = R"((async () => {
  const seen = {origin: self.origin, bridge: typeof window.__QIRO_IPC__};
  try { localStorage.getItem("k"); seen.storage = "read"; } catch (e) { seen.storage = e.name; }
  try {
    const r = await fetch("qiro://localhost/ipc/echo", {method: "POST", body: "{}",
                          headers: {"Qiro-Call": "1", "Qiro-Payload": "json"}});
    seen.call = r.status;
    seen.answer = await r.text();
  } catch (e) { seen.call = "failed"; }
  parent.postMessage(seen, "*");
})();)";

std::map<std::string, shell::Bytes> test_files() {
  return {{"/index.html", shell::bytes(kTestPage)},
          {"/frame-probe.js", shell::bytes(kFrameProbe)},
          {std::string(shell::kWindowIconAsset), test_icon()}};
}

}  // namespace

int run_all_tests(int argc, char** argv) {
  // GTK takes its own options out of argv first, so GoogleTest parses only what is left.
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The condition is tested before each iteration and once more at the end, so one met by the last
// iteration still counts after the deadline. It must therefore bear repeated calls. The 5 ms tick
// bounds how long an idle iteration blocks, but a slow handler can still overrun the time.
bool spin_until(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // A ticking source keeps the blocking iteration from sleeping past the deadline.
  guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

void spin_for(int milliseconds) {
  // The condition never holds, so the full time passes while events, timers and page answers are
  // still handled, which a plain sleep would hold up.
  spin_until([] { return false; }, milliseconds);
}

TestWindow::TestWindow(std::optional<std::filesystem::path> folder, std::optional<shell::InterfaceSource> source,
                       std::vector<std::string> frame_sources)
    : table_(test_files()) {
  WindowOptions options;
  // The window gets a pointer into table_, which is declared before window_ and so is destroyed
  // after it.
  options.assets = &table_.table();
  options.frame_sources = std::move(frame_sources);
  if (source) {
    options.app_origin = source->origin;
    options.start_url = source->start_url;
  }
  if (folder) {
    options.web_data_dir = *folder / "web";
    options.config_dir = *folder / "config";
  }
  options.diagnose = [this](std::string_view line) {
    std::lock_guard lock(mutex_);
    // The view is copied into a string, since its text need not outlive the callback.
    diagnostics_.emplace_back(line);
  };
  window_ = std::make_unique<MainWindow>(std::move(options), [this](shell::IpcCall call) {
    return dispatch(std::move(call));
  });
  bool loaded = false;
  // Connected before open, so the end of the load cannot be missed. WebKit reports the finished
  // state after a failed load too, so the wait below shows that loading ended, not that it
  // succeeded.
  g_signal_connect(window_->web_view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                   }),
                   &loaded);
  window_->open([this] { setup_done_ = true; });
  EXPECT_TRUE(spin_until([&] { return loaded; }, kLoadCeilingMs)) << "the test page did not load";
  // The handler points at a local variable; left connected, a later load would write to a dead
  // stack slot.
  g_signal_handlers_disconnect_by_data(window_->web_view(), &loaded);
}

TestWindow::~TestWindow() {
  // Workers for "told" and "ticks" emit through window_, so all must end before it is closed. A
  // long "later" delays the destructor by what remains of its sleep.
  for (auto& worker : workers_) worker.join();
  window_->close();
  window_.reset();
}

bool TestWindow::dispatch(shell::IpcCall call) {
  // Nothing sets the flag back to true, so a single call ahead of the setup callback is remembered
  // for good.
  if (!setup_done_) setup_ran_first_ = false;
  {
    std::lock_guard lock(mutex_);
    // A copy is stored, as the reply is still needed below. Recording comes before the command is
    // looked at, so calls that end in false are listed too.
    calls_.push_back(call);
  }
  if (call.command == "echo") {
    if (auto* json = std::get_if<std::string>(&call.payload)) {
      call.reply.resolve(*json);
    } else {
      const auto& raw = std::get<shell::RawPayload>(call.payload);
      nlohmann::json headers = nlohmann::json::object();
      // A header name that occurs twice keeps the later value.
      for (const auto& [name, value] : raw.headers) headers[name] = value;
      call.reply.resolve(nlohmann::json{{"body", raw.body}, {"headers", headers}}.dump());
    }
    return true;
  }
  if (call.command == "later") {
    const auto payload = nlohmann::json::parse(std::get<std::string>(call.payload), nullptr, false);
    // Text that is not a JSON object, or an object without "ms", means 30 ms.
    const int ms = payload.is_object() ? payload.value("ms", 30) : 30;
    workers_.emplace_back([reply = call.reply, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      reply.resolve("\"done\"");
    });
    return true;
  }
  if (call.command == "big") {
    workers_.emplace_back([reply = call.reply, payload = std::get<std::string>(call.payload)] {
      const auto count = nlohmann::json::parse(payload).value("count", 0);
      std::string answer = "[";
      for (int n = 0; n < count; ++n) answer += fmt::format("{}\"item {:08} \\u00e9\\\"\"", n ? "," : "", n);
      reply.resolve(answer + "]");
    });
    return true;
  }
  if (call.command == "told") {
    workers_.emplace_back([this, reply = call.reply, payload = std::get<std::string>(call.payload)] {
      const auto fail = nlohmann::json::parse(payload).value("fail", false);
      // The event goes out before the reply, the reverse of "ticks", so the two commands cover
      // both orders.
      window_->emit("tick", "{\"n\":\"told\"}");
      fail ? reply.reject("refused") : reply.resolve("\"done\"");
    });
    return true;
  }
  if (call.command == "not_json") {
    const auto payload = nlohmann::json::parse(std::get<std::string>(call.payload), nullptr, false);
    // Neither text parses: one stops before the member's value, the other has an unquoted key.
    payload.is_object() && payload.value("fail", false) ? call.reply.reject_json("{oops") : call.reply.resolve("{\"a\":");
    return true;
  }
  if (call.command == "ticks") {
    call.reply.resolve("null");
    workers_.emplace_back([this] {
      for (int n = 0; n < 5; ++n) window_->emit("tick", fmt::format("{{\"n\":{}}}", n));
    });
    return true;
  }
  return false;
}

nlohmann::json TestWindow::run(std::string_view body, int timeout_ms) {
  // Shared so that a late answer after a time-out finds its state alive.
  auto outcome = std::make_shared<std::optional<std::string>>();
  run_page_script(window_->web_view(), body, [outcome](std::string json) { *outcome = std::move(json); });
  if (!spin_until([&] { return outcome->has_value(); }, timeout_ms)) return nlohmann::json{{"error", "timed out"}};
  // With exceptions off, text that is not JSON yields a discarded value instead of a throw.
  return nlohmann::json::parse(**outcome, nullptr, false);
}

std::vector<std::string> TestWindow::commands() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& call : calls_) names.push_back(call.command);
  return names;
}

std::vector<shell::IpcCall> TestWindow::calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller's list does not change when further calls
  // arrive.
  return calls_;
}

std::vector<std::string> TestWindow::diagnostics() const {
  std::lock_guard lock(mutex_);
  return diagnostics_;
}

DialogAnswerer::DialogAnswerer(std::function<bool(GtkWindow*)> answer) : answer_(std::move(answer)) {
  source_ = g_timeout_add(20, &DialogAnswerer::tick, this);
}

DialogAnswerer::~DialogAnswerer() {
  // The id is zero once a dialog was answered, because the source is already gone then and
  // removing it again would make GLib complain.
  if (source_) g_source_remove(source_);
}

gboolean DialogAnswerer::tick(gpointer self) {
  auto* answerer = static_cast<DialogAnswerer*>(self);
  GList* windows = gtk_window_list_toplevels();
  bool answered = false;
  // The answered window may be destroyed at once: the walk stops there.
  for (GList* item = windows; item && !answered; item = item->next)
    answered = answerer->answer_(GTK_WINDOW(item->data));
  // Only the list is freed; the windows in it belong to GTK.
  g_list_free(windows);
  if (!answered) return G_SOURCE_CONTINUE;
  answerer->source_ = 0;
  return G_SOURCE_REMOVE;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qiro-window-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (!::mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, error);
}

}  // namespace app_lib::gtk::testing
