// The command surface's cost: a command through invoke_handler (payload
// text parsed, arguments read, reply written and captured) against its
// body called with typed values and the same JSON written, in the same
// run. Commands: list_tasks on a 50-task list and set_title (target
// <= 1.2x each), storage_usage, the smallest command with a database, and
// add_note_blocks with a batch of 1,000 blocks as the Markdown import sends
// it, whose argument is one JSON text inside the payload's JSON.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/headless_app.h"
#include "app_lib/commands/note_blocks.h"
#include "app_lib/commands/note_pages.h"
#include "app_lib/commands/record_json.h"
#include "app_lib/commands/session.h"
#include "app_lib/surface/invoke_handler.h"
#include "bench_support.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/uuid.h"
#include "calyra_app_shared/sync_engine/status.h"
#if __has_include("app_lib/commands/tasks.h")
#include "app_lib/commands/tasks.h"
// Set only when the task commands' header exists, so the list and title cases further down drop
// out and the rest still builds without it.
#define QIRO_BENCH_TASK_BODIES 1
#endif

namespace {

using namespace app_lib;
using qiro_bench::compare_rounds;
using qiro_bench::die;

// Calls each side makes in one round. BM_SetTitle also multiplies the round number by it to keep
// titles from repeating.
constexpr int kOps = 200;

// A state with a user's database open, in a temporary data home.
class World {
 public:
  // The variable must be set before the state is made and the database opened, so that the data
  // lands in the temporary folder. It is process-wide, and each new World overwrites the last
  // one's value.
  World() {
    ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    // A loopback address, so the client points at no remote service.
    auto api = commands::ApiClient::with_base_url("http://127.0.0.1:9");
    if (!api) die(api.error());
    state_ = std::make_unique<commands::AppState>(std::move(*api), runtime_);
    app_ = std::make_shared<commands::HeadlessApp>(*state_);
    if (auto opened = commands::open_database(*state_, "bench-user"); !opened) die(opened.error());
  }

  commands::AppState& state() { return *state_; }

  // The command through invoke_handler; the answer's text.
  std::string call(std::string_view name, std::string payload) {
    // The reply lambda writes into this local by reference, so call() suits only commands that
    // reply before invoke_handler returns. The reply's flag is dropped and the text is returned as
    // it came.
    std::string answer;
    surface::Call call{std::string(name), surface::JsonText{std::move(payload)},
                       surface::Reply([&answer](bool, std::string json) { answer = std::move(json); }), app_,
                       state_.get()};
    if (!surface::invoke_handler(std::move(call))) die("not a command");
    return answer;
  }

 private:
  qiro_bench::TempFolder home_{"qiro-bench-surface"};  // outlives the state and its database
  std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime_ = std::make_shared<calyra_app_shared::runtime::Runtime>();
  std::unique_ptr<commands::AppState> state_;
  // Built from *state_ and declared after it, so on destruction this share is released before the
  // state goes.
  std::shared_ptr<commands::HeadlessApp> app_;
};

void BM_StorageUsage(benchmark::State& state) {
  World world;
  // The direct body goes first and the route through invoke_handler second. The other cases keep
  // this order, which makes the ratio read as surface over body.
  compare_rounds(
      state, kOps,
      [&](int) {
        for (int i = 0; i < kOps; ++i) {
          const auto usage = calyra_app_shared::sync_engine::storage_usage(*world.state().db);
          // A failed read is written as "null" here instead of ending the run, unlike the other
          // direct bodies, which die on an error.
          benchmark::DoNotOptimize(usage ? calyra_app_shared::api::to_json(*usage) : std::string("null"));
        }
      },
      [&](int) {
        for (int i = 0; i < kOps; ++i) benchmark::DoNotOptimize(world.call("storage_usage", "{}"));
      });
}
BENCHMARK(BM_StorageUsage)->Unit(benchmark::kMillisecond)->Iterations(10);

// A batch of `count` new paragraph blocks as the import sends it.
std::string paragraph_batch(int count) {
  calyra_core::json::Writer w;
  w.begin_array();
  for (int i = 0; i < count; ++i) {
    // Spliced by hand into the content JSON below, which works because the sentence holds no
    // quote, backslash or control character. Putting one in would need escaping there.
    const std::string text = "Paragraph " + std::to_string(i + 1) + " of the file, with a few more words in it.";
    // The content is itself a JSON text stored as a string member, so the writer escapes its
    // quotes. Positions step by 1000: the first block gets 1000, the thousandth 1000000.
    w.begin_object()
        .member("uuid", calyra_core::new_uuid())
        .member("blockType", "paragraph")
        .member("content", R"({"type":"paragraph","props":{"backgroundColor":"default","textColor":"default",)"
                           R"("textAlignment":"left"},"content":[{"type":"text","text":")" +
                               text + R"(","styles":{}}],"children":[]})")
        .member("plainText", text)
        .key("position")
        .integer((i + 1) * 1000)
        .end_object();
  }
  w.end_array();
  return w.take();
}

void BM_AddNoteBlocks(benchmark::State& state) {
  constexpr int kBlocks = 1000;
  // The batches are picked by round number, so this must be at least the iteration count
  // registered below, also 10. Raise the two together.
  constexpr int kRounds = 10;
  World world;
  // Both sides add to this one page, so it grows by 2,000 blocks a round and neither side works on
  // a smaller page for long.
  auto page = commands::add_note_page(world.state(), std::nullopt, "Imported", "page", std::nullopt);
  if (!page) die(page.error());
  // Fresh uuids for every call, made before the clock runs.
  std::vector<std::string> raw_batches, payloads;
  for (int i = 0; i < kRounds; ++i) {
    raw_batches.push_back(paragraph_batch(kBlocks));
    calyra_core::json::Writer w;
    // The batch goes in as a string member and is escaped a second time: a quote in a block's
    // content is \" in the batch and \\\" in the payload. This batch is generated separately from
    // the raw one, so the two sides never insert the same uuids.
    w.begin_object().member("pageUuid", *page).member("blocks", paragraph_batch(kBlocks)).end_object();
    payloads.push_back(w.take());
  }
  compare_rounds(
      state, kBlocks,
      [&](int round) {
        auto done = commands::add_note_blocks(world.state(), *page, raw_batches[static_cast<std::size_t>(round)]);
        if (!done) die(done.error());
        benchmark::DoNotOptimize(commands::to_json_text(*done));
      },
      [&](int round) { benchmark::DoNotOptimize(world.call("add_note_blocks", payloads[static_cast<std::size_t>(round)])); });
}
BENCHMARK(BM_AddNoteBlocks)->Unit(benchmark::kMillisecond)->Iterations(10);

#ifdef QIRO_BENCH_TASK_BODIES
std::int64_t fifty_task_list(World& world) {
  auto list = commands::add_task_list(world.state(), "Bench", std::nullopt);
  if (!list) die(list.error());
  for (int i = 0; i < 50; ++i) {
    if (auto task = commands::add_task(world.state(), *list, "task " + std::to_string(i), std::nullopt, std::nullopt);
        !task) {
      die(task.error());
    }
  }
  return *list;
}

void BM_ListTasks(benchmark::State& state) {
  World world;
  const auto list = fifty_task_list(world);
  // Built once, since the command only reads. call() takes its payload by value, so a copy of this
  // short text is still part of the measured time.
  const std::string payload = "{\"listId\":" + std::to_string(list) + "}";
  compare_rounds(
      state, kOps,
      [&](int) {
        for (int i = 0; i < kOps; ++i) {
          auto tasks = commands::list_tasks(world.state(), list);
          if (!tasks) die(tasks.error());
          benchmark::DoNotOptimize(commands::to_json_text(*tasks));
        }
      },
      [&](int) {
        for (int i = 0; i < kOps; ++i) benchmark::DoNotOptimize(world.call("list_tasks", payload));
      });
}
BENCHMARK(BM_ListTasks)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SetTitle(benchmark::State& state) {
  World world;
  const auto list = fifty_task_list(world);
  auto task = commands::add_task(world.state(), list, "title", std::nullopt, std::nullopt);
  if (!task) die(task.error());
  compare_rounds(
      state, kOps,
      [&](int round) {
        for (int i = 0; i < kOps; ++i) {
          // Titles differ from call to call, so no update writes the value already there: round 3,
          // i = 5 gives "raw 605", and the other side writes "ours 605" to the same task.
          auto done = commands::set_title(world.state(), *task, "raw " + std::to_string(round * kOps + i));
          if (!done) die(done.error());
          benchmark::DoNotOptimize(commands::to_json_text(*done));
        }
      },
      [&](int round) {
        for (int i = 0; i < kOps; ++i) {
          // The payload is joined by hand, which holds because the title has only letters, digits
          // and a space.
          benchmark::DoNotOptimize(world.call(
              "set_title", "{\"taskId\":" + std::to_string(*task) + ",\"title\":\"ours " +
                               std::to_string(round * kOps + i) + "\"}"));
        }
      });
}
BENCHMARK(BM_SetTitle)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

}  // namespace

QIRO_BENCHMARK_MAIN()
