// Pulling end to end: the stand-in server, over loopback HTTPS with signed
// answers, holds 100,000 operations of another device (creates and updates
// of lists, tasks and note pages); a fresh database pulls them all with
// sync_pull (pages of 500, each applied in one transaction with history
// rows). Baseline, in the same iteration: the same page requests sent
// through send_signed, each body read whole and dropped (the median of
// three such walks). Reported counters:
// our rate, the baseline's ("raw", operations per second) and the ratio of
// our time to the baseline's (target <= 3x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/uuid.h"
#include "calyra_sync/pull.h"
#include "devserver/server.h"

using namespace calyra_app_shared;
using namespace qiro_bench;

namespace {

constexpr int kLists = 1'000;
constexpr int kTasks = 40'000;
constexpr int kTaskUpdates = 30'000;
constexpr int kPages = 14'000;
constexpr int kPageUpdates = 15'000;
constexpr int kOps = kLists + kTasks + kTaskUpdates + kPages + kPageUpdates;
static_assert(kOps == 100'000);
constexpr const char* kOtherDevice = "bench-other-device";

template <class T>
T must_api(api::ApiResult<T> r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error().display());
  return std::move(*r);
}

std::string timestamp(int i) {
  return fmt::format("2026-03-01 {:02}:{:02}:{:02}.{:03}", 10 + i / 3'600'000, i / 60'000 % 60, i / 1000 % 60,
                     i % 1000);
}

calyra_sync::SyncOperation op(calyra_sync::EntityType type, std::string uuid, calyra_sync::OpKind kind,
                              std::optional<std::string> field, nlohmann::json value, int i) {
  return {std::nullopt, kOtherDevice, type, std::move(uuid), kind, std::move(field), std::move(value), timestamp(i)};
}

// The other device's history: lists, tasks in them, pages, then renames.
std::vector<calyra_sync::SyncOperation> other_device_ops() {
  using calyra_sync::EntityType;
  using calyra_sync::OpKind;
  std::vector<calyra_sync::SyncOperation> ops;
  std::vector<std::string> lists, tasks, pages;
  int i = 0;
  for (int n = 0; n < kLists; ++n, ++i) {
    lists.push_back(calyra_core::new_uuid());
    ops.push_back(op(EntityType::List, lists.back(), OpKind::Create, std::nullopt,
                     {{"name", fmt::format("List {}", n)}, {"position", (n + 1) * 1000}}, i));
  }
  for (int n = 0; n < kTasks; ++n, ++i) {
    tasks.push_back(calyra_core::new_uuid());
    ops.push_back(op(EntityType::Task, tasks.back(), OpKind::Create, std::nullopt,
                     {{"list_uuid", lists[static_cast<std::size_t>(n % kLists)]},
                      {"position", (n / kLists + 1) * 1000},
                      {"title", fmt::format("Task {}", n)}},
                     i));
  }
  for (int n = 0; n < kPages; ++n, ++i) {
    pages.push_back(calyra_core::new_uuid());
    ops.push_back(op(EntityType::NotePage, pages.back(), OpKind::Create, std::nullopt,
                     {{"title", fmt::format("Page {}", n)}, {"position", (n + 1) * 1000}}, i));
  }
  for (int n = 0; n < kTaskUpdates; ++n, ++i) {
    ops.push_back(op(EntityType::Task, tasks[static_cast<std::size_t>(n)], OpKind::Update, "title",
                     fmt::format("Renamed {}", n), i));
  }
  for (int n = 0; n < kPageUpdates; ++n, ++i) {
    ops.push_back(op(EntityType::NotePage, pages[static_cast<std::size_t>(n % kPages)], OpKind::Update, "title",
                     fmt::format("Retitled {}", n), i));
  }
  return ops;
}

// A running server whose one account holds the other device's operations.
struct Fixture {
  qiro_bench::TempFolder state_folder{"qiro-bench-pull"};  // outlives the server
  const std::filesystem::path& state_dir = state_folder.path();
  std::unique_ptr<devserver::Server> server;
  std::optional<api::ApiClient> api;
  std::vector<std::int64_t> cursors;  // the last_seq of each page request a full pull makes

  Fixture() {
    devserver::Options options;
    options.state_dir = state_dir;
    options.https = true;
    auto started = devserver::Server::start(options);
    if (!started) die("server: " + started.error());
    server = std::move(*started);
    auto client = api::ApiClient::with_base_url(server->base_url(), server->client_config().server_config());
    if (!client) die("client: " + client.error());
    api.emplace(std::move(*client));
    sign_up();
    push_all();
    cursors = page_cursors();
  }

  void sign_up() {
    const std::string body = api::to_json(api::RegisterRequest{"bench@example.com", "password1", std::nullopt});
    auto request = api::authorized_request(*api, "POST", api->base_url() + "/api/auth/register", "", std::nullopt, body);
    auto answer = must_api(api::send_signed(*api, std::move(request)), "register");
    if (answer.status != 200) die("register: " + answer.body);
    auto tokens = api::parse_auth_response(answer.body);
    if (!tokens) die("register answer");
    must_api(api->adopt_session("bench@example.com", tokens->access_token, tokens->refresh_token), "session");
  }

  void push_all() {
    auto ops = other_device_ops();
    for (std::size_t start = 0; start < ops.size(); start += 200) {
      calyra_sync::PushRequest request{kOtherDevice, {}};
      for (std::size_t k = start; k < std::min(ops.size(), start + 200); ++k) request.operations.push_back(ops[k]);
      auto answer = must_api(api::call_push(*api, request, api->tokens()->user_id), "push");
      if (!answer.rejected.empty()) die("push rejected: " + answer.rejected.front().error);
    }
  }

  // The cursors a full pull sends: the account holds only these operations,
  // numbered from 1, so each page ends a page size further on, and the last
  // request (past the end) comes back empty.
  static std::vector<std::int64_t> page_cursors() {
    const int page = devserver::Options{}.pull_page_size;
    std::vector<std::int64_t> out;
    for (std::int64_t cursor = 0; cursor <= kOps; cursor += page) out.push_back(cursor);
    return out;
  }

  calyra_sync::PullRequest request(std::int64_t cursor) const {
    return {"bench-device", cursor, std::string(sync_engine::kAppVersion), std::string(calyra_sync::platform_name()),
            api::device_name()};
  }

  // The baseline: the same requests, bodies dropped.
  void fetch_all() const {
    for (const std::int64_t cursor : cursors) {
      auto sent = api::authorized_request(*api, "POST", api->base_url() + "/api/sync/pull", *api->access_token(),
                                          std::nullopt, calyra_sync::to_json(request(cursor)));
      auto answer = must_api(api::send_signed(*api, std::move(sent)), "baseline pull");
      if (answer.status != 200) die("baseline pull: " + answer.body);
      benchmark::DoNotOptimize(answer.body.size());
    }
  }
};

// A walk of the pages takes anywhere from 2.5 to 4 seconds here, moving
// with the disk's write-back of the server's fill and with the machine's
// load; the median of three walks keeps one slow or fast walk from setting
// the ratio.
double baseline_seconds(const Fixture& fixture) {
  std::array<double, 3> walks{};
  for (double& walk : walks) walk = seconds([&] { fixture.fetch_all(); });
  std::sort(walks.begin(), walks.end());
  return walks[1];
}

void BM_PullOneHundredThousandOps(benchmark::State& state) {
  Fixture fixture;
  double ours = 0;
  double base = 0;
  int rounds = 0;
  for (auto _ : state) {
    base += baseline_seconds(fixture);
    state.PauseTiming();
    const auto file = fixture.state_dir / fmt::format("pulled-{}.db", rounds);
    auto slot = sync_engine::make_db_slot();
    sync_engine::lock_db(*slot).set_database(
        {must(calyra_core::db::open(file.string()), "open"), fixture.api->tokens()->user_id});
    state.ResumeTiming();
    sync_engine::PullOutcome outcome;
    ours += seconds([&] { outcome = sync_engine::sync_pull(*fixture.api, *slot); });
    state.PauseTiming();
    if (outcome.error) die("pull: " + outcome.error->display());
    if (outcome.applied != static_cast<std::uint64_t>(kOps)) die(fmt::format("pull applied {}", outcome.applied));
    sync_engine::lock_db(*slot).clear();
    state.ResumeTiming();
    ++rounds;
  }
  report_against_raw(state, static_cast<double>(kOps) * rounds, ours, base);
}

}  // namespace

// One round: filling the server and two full walks of its pages already take
// most of a minute.
BENCHMARK(BM_PullOneHundredThousandOps)->Unit(benchmark::kMillisecond)->Iterations(1);

QIRO_BENCHMARK_MAIN()
