// A long answer in the real window: a command's answer of about 13 MB of
// JSON, from the page's `invoke` to the parsed value, against a bare
// `fetch()` of the same text from the application's scheme in the same
// window, read with `response.json()` (target: at most 1.3×); and the
// longest the window's main loop goes without turning while the answer
// arrives (target: at most 16 ms).
//
// The window is the application's own (MainWindow, this build's road) with
// a one-line page and a stand-in dispatcher: "answer" replies from a worker
// thread with a copy of the text made before the rounds start, so the
// command itself costs a copy. The baseline reads the text as one of the
// page's assets; the window decodes an asset (brotli) on its main loop
// before handing it over, so that decode is printed beside it, measured
// here once.
//
// The main loop's turns are watched by a source due every millisecond at
// high priority: the longest time between two of its calls, minus that
// millisecond, is the longest stretch of the loop spent on one thing.
//
// Needs a display: `make bench` runs it under xvfb-run.
#include <brotli/encode.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_lib/gtk/main_window.h"
#include "app_lib/gtk/page_script.h"
#include "app_lib/shell/assets.h"
#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
using qiro_bench::die;
using qiro_bench::median;

constexpr int kRounds = 7;
constexpr int kItems = 500'000;  // about 13 MB
constexpr auto kCeiling = std::chrono::seconds(120);
constexpr std::string_view kPage = "<!doctype html><meta charset=\"utf-8\"><title>answer road</title><p>answer road</p>";
constexpr std::string_view kAnswerAsset = "/answer.json";

// The answer: numbered strings with an escape and a quote in each.
std::string make_answer() {
  std::string text = "[";
  for (int n = 0; n < kItems; ++n) text += fmt::format("{}\"item {:08} \\u00e9\\\"\"", n ? "," : "", n);
  return text + "]";
}

std::vector<std::uint8_t> compress(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()))
    die("brotli");
  out.resize(size);
  return out;
}

// The page's two files, compressed as the program's own table is.
class Assets {
 public:
  explicit Assets(const std::string& answer) {
    add("/index.html", kPage);
    add(kAnswerAsset, answer);
    self() = this;
    table_ = {entries_, &Assets::find};
  }
  const app_lib::shell::AssetTable& table() const { return table_; }
  const app_lib::shell::Asset& answer() const { return entries_.back(); }

 private:
  void add(std::string_view path, std::string_view text) {
    paths_.emplace_back(path);
    stored_.push_back(compress(text));
    entries_.push_back({paths_.back(), stored_.back(), text.size()});
  }
  static Assets*& self() {
    static Assets* assets = nullptr;
    return assets;
  }
  static const app_lib::shell::Asset* find(std::string_view path) {
    for (const auto& entry : self()->entries_)
      if (entry.path == path) return &entry;
    return nullptr;
  }
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> stored_;
  std::vector<app_lib::shell::Asset> entries_;
  app_lib::shell::AssetTable table_{};
};

// The longest gap between two turns of the main loop while it runs, on the
// wall clock and in the main thread's own processor time: on a busy
// machine the wall clock also counts the time the thread waited for a
// processor, the processor time only what the loop itself did.
class LoopWatch {
 public:
  LoopWatch() : last_(Clock::now()), last_cpu_(thread_cpu()) {
    source_ = g_timeout_add_full(G_PRIORITY_HIGH, 1, &LoopWatch::turn, this, nullptr);
  }
  ~LoopWatch() { g_source_remove(source_); }
  LoopWatch(const LoopWatch&) = delete;
  LoopWatch& operator=(const LoopWatch&) = delete;
  // Milliseconds; the wall clock's less the source's own period.
  double longest_ms() const { return std::max(0.0, to_ms(longest_) - 1.0); }
  double longest_cpu_ms() const { return to_ms(longest_cpu_); }

 private:
  static std::chrono::nanoseconds thread_cpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
  static double to_ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }
  static gboolean turn(gpointer self) {
    auto* watch = static_cast<LoopWatch*>(self);
    const auto now = Clock::now();
    const auto cpu = thread_cpu();
    watch->longest_ = std::max<std::chrono::nanoseconds>(watch->longest_, now - watch->last_);
    watch->longest_cpu_ = std::max(watch->longest_cpu_, cpu - watch->last_cpu_);
    watch->last_ = now;
    watch->last_cpu_ = cpu;
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
  Clock::time_point last_;
  std::chrono::nanoseconds last_cpu_;
  std::chrono::nanoseconds longest_{}, longest_cpu_{};
};

// Runs `body` in the page until it answers; its {"ok": …} value.
json run(WebKitWebView* view, const std::string& body) {
  std::optional<std::string> outcome;
  app_lib::gtk::run_page_script(view, body, [&](std::string text) { outcome = std::move(text); });
  const auto deadline = Clock::now() + kCeiling;
  while (!outcome && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  if (!outcome) die("the page did not answer: " + body.substr(0, 80));
  json answer = json::parse(*outcome, nullptr, false);
  if (!answer.contains("ok")) die("the page failed: " + outcome->substr(0, 300));
  return answer["ok"];
}

struct Figures {
  std::vector<double> ms, loop_ms, loop_cpu_ms;
};

// One read of the answer in the page, its time and the main loop's longest
// stretch meanwhile added to `figures`.
void add(Figures& figures, WebKitWebView* view, const std::string& read) {
  LoopWatch watch;
  json seen = run(view, "const t0 = performance.now();" + read +
                            "return {ms: performance.now() - t0, count: items.length, last: items[items.length - 1]};");
  figures.loop_ms.push_back(watch.longest_ms());
  figures.loop_cpu_ms.push_back(watch.longest_cpu_ms());
  if (seen["count"] != kItems || seen["last"] != fmt::format("item {:08} \u00e9\"", kItems - 1))
    die("the page read something else: " + seen.dump());
  figures.ms.push_back(seen["ms"].get<double>());
}

double longest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) die("no display: run it under xvfb-run -a");
  gtk_init(&argc, &argv);
  const std::string answer = make_answer();
  const Assets assets(answer);
  std::vector<std::thread> workers;

  app_lib::gtk::WindowOptions options;
  options.assets = &assets.table();
  auto window = std::make_unique<app_lib::gtk::MainWindow>(std::move(options), [&](app_lib::shell::IpcCall call) {
    if (call.command != "answer") return false;
    workers.emplace_back([reply = call.reply, &answer] { reply.resolve(answer); });
    return true;
  });
  bool loaded = false;
  g_signal_connect(window->web_view(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                   }),
                   &loaded);
  window->open();
  const auto deadline = Clock::now() + kCeiling;
  while (!loaded && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  if (!loaded) die("the page did not load");

  const std::string ours = "const items = await window.__QIRO_IPC__.invoke(\"answer\", {});";
  const std::string bare = fmt::format("const items = await (await fetch(\"qiro://localhost{}\")).json();", kAnswerAsset);
  WebKitWebView* view = window->web_view();
  Figures ours_figures, bare_figures, unused;
  add(unused, view, bare);  // one of each first, unmeasured: the page's code and caches warm up
  add(unused, view, ours);
  for (int round = 0; round < kRounds; ++round) {
    add(bare_figures, view, bare);
    add(ours_figures, view, ours);
  }
  const double decode_ms =
      qiro_bench::seconds([&] {
        if (!app_lib::shell::decode_asset(assets.answer())) die("the answer asset does not decode");
      }) *
      1000;
  for (auto& worker : workers) worker.join();

  const double o = median(ours_figures.ms), b = median(bare_figures.ms);
  const double cpu = longest(ours_figures.loop_cpu_ms);
  std::printf("answer_road/13MB invoke %7.1f ms   bare fetch %7.1f ms (its asset decode %.1f ms)   ratio %.2f "
              "(target <= 1.3%s)\n",
              o, b, decode_ms, o / b, o / b <= 1.3 ? "" : ", missed");
  std::printf("answer_road/13MB longest main-loop task while the answer arrives: %.1f ms of processor time "
              "(target <= 16%s); on the wall clock %.1f ms at most, %.1f ms in the median round; the bare fetch's "
              "%.1f ms of processor time\n",
              cpu, cpu <= 16 ? "" : ", missed", longest(ours_figures.loop_ms), median(ours_figures.loop_ms),
              longest(bare_figures.loop_cpu_ms));
  std::fflush(stdout);
  window->close();
  return 0;
}
