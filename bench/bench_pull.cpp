// Pulling end to end: the stand-in server, in a process of its own, over
// loopback HTTPS with signed answers, holds 100,000 operations of another
// device (creates and updates of lists, tasks and note pages); a fresh
// database pulls them all with sync_pull (pages of 500, each applied in one
// transaction with history rows). In the same iteration, so that all see
// the same machine load:
//   - transfer only: the same page requests sent through send_signed, each
//     body read whole and dropped (the median of three such walks);
//   - apply only: the same pages, fetched and decoded beforehand, handed to
//     apply_pulled_ops on a fresh database as the pull hands them;
//   - raw writes: the rows those pages come to (each list, task and page
//     row, its history row, and through the schema's triggers its search
//     index rows) written by plain prepared INSERT and UPDATE statements on
//     the bare handle of a fresh database, one transaction per page: the
//     least work any applier of this schema must do.
// Reported: the median rates over the rounds and the three ratios of them,
// pull end to end / transfer only, apply only / raw writes (target <= 1.5x)
// and pull end to end / apply only (target <= 1.15x: the fetch hidden
// behind the apply).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/uuid.h"
#include "calyra_sync/pull.h"
#include "devserver/client_config.h"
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

// The stand-in server in a child process of its own session: on the device
// the server's work is another machine's, and in this process it would take
// its share of the CPU from the pull it serves (a busy machine gives each
// session its share). The child serves until the fixture closes its end of
// the pipe, then ends.
class ServerProcess {
 public:
  explicit ServerProcess(const std::filesystem::path& state_dir) {
    int config[2], control[2];
    if (::pipe(config) != 0 || ::pipe(control) != 0) die("pipe");
    pid_ = ::fork();
    if (pid_ < 0) die("fork");
    if (pid_ == 0) serve(state_dir, config, control);
    ::close(config[1]);
    ::close(control[0]);
    control_ = control[1];
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(config[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(config[0]);
    auto parsed = devserver::parse_client_config(text);
    if (!parsed) die("server did not start");
    config_ = std::move(*parsed);
  }
  ~ServerProcess() {
    ::close(control_);
    ::waitpid(pid_, nullptr, 0);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  const devserver::ClientConfig& client_config() const { return config_; }

 private:
  [[noreturn]] static void serve(const std::filesystem::path& state_dir, const int config[2], const int control[2]) {
    ::setsid();
    ::close(config[0]);
    ::close(control[1]);
    devserver::Options options;
    options.state_dir = state_dir;
    options.https = true;
    auto started = devserver::Server::start(options);
    if (started) {
      const std::string text = devserver::to_json((*started)->client_config());
      if (::write(config[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(1);
    }
    ::close(config[1]);
    char byte;
    while (started && ::read(control[0], &byte, 1) > 0) {
    }
    ::_exit(started ? 0 : 1);
  }

  pid_t pid_ = -1;
  int control_ = -1;
  devserver::ClientConfig config_;
};

// A running server whose one account holds the other device's operations.
struct Fixture {
  // The server's files in memory where the machine has a memory file
  // system: its commits then do not queue at the disk the device writes to.
  qiro_bench::TempFolder server_folder{"qiro-bench-pull-server",
                                       std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : ""};
  qiro_bench::TempFolder state_folder{"qiro-bench-pull"};  // the device's databases
  const std::filesystem::path& state_dir = state_folder.path();
  ServerProcess server{server_folder.path()};  // ends before its folder goes
  std::optional<api::ApiClient> api;
  std::vector<std::int64_t> cursors;  // the last_seq of each page request a full pull makes

  Fixture() {
    const devserver::ClientConfig& config = server.client_config();
    auto client = api::ApiClient::with_base_url(config.base_url, config.server_config());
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

  // Every page a full pull gets, decoded, in order (the last one empty).
  std::vector<calyra_sync::PullResponse> fetch_pages() const {
    std::vector<calyra_sync::PullResponse> pages;
    for (const std::int64_t cursor : cursors) {
      pages.push_back(must_api(api::call_pull(*api, request(cursor), api->tokens()->user_id), "page"));
    }
    return pages;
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

// Apply only: the pages handed to apply_pulled_ops in order on a fresh
// database, after the pull's own first steps; the seconds of the pages.
double apply_seconds(const std::vector<calyra_sync::PullResponse>& pages, const std::filesystem::path& file) {
  const auto conn = must(calyra_core::db::open(file.string()), "open");
  must(sync_engine::migrate_sync_epoch(conn), "epoch");
  must(sync_engine::replay_skipped_ops(conn), "replay");
  const std::string device_id = must(calyra_core::sync::get_or_create_device_id(conn), "device id");
  std::uint64_t applied = 0;
  const double s = seconds([&] {
    std::int64_t cursor = 0;
    for (const calyra_sync::PullResponse& page : pages) {
      const sync_engine::PageContext context{device_id, cursor == 0, sync_engine::default_dispatcher()};
      applied += must(sync_engine::apply_pulled_ops(conn, page.operations, page.latest_seq, context), "apply").applied;
      cursor = page.latest_seq;
    }
  });
  if (applied != static_cast<std::uint64_t>(kOps)) die(fmt::format("apply only applied {}", applied));
  return s;
}

// One row write of the raw baseline, its values read out of the operation
// beforehand: the entity's own row, then its history row.
struct RawWrite {
  calyra_sync::EntityType type;
  calyra_sync::OpKind kind;
  std::string uuid;
  std::string text;          // the list's name, the task's or page's title
  std::int64_t position = 0;
  std::string list_uuid;     // a task's list
  std::string scope;         // the history row's container
  std::optional<std::string> field;
  std::string value;         // the operation's value as the history row keeps it
  std::int64_t seq = 0;
  std::string timestamp;
};

// The pages' operations as rows to write, one vector per page.
std::vector<std::vector<RawWrite>> raw_writes_of(const std::vector<calyra_sync::PullResponse>& pages) {
  using calyra_sync::EntityType;
  using calyra_sync::OpKind;
  std::unordered_map<std::string, std::string> list_of_task;
  std::vector<std::vector<RawWrite>> out;
  for (const calyra_sync::PullResponse& page : pages) {
    auto& writes = out.emplace_back();
    for (const calyra_sync::SyncOperation& op : page.operations) {
      RawWrite w{op.entity_type, op.operation, op.entity_uuid, {}, 0, {}, op.entity_uuid, op.field,
                 calyra_core::json::to_compact(*op.value), op.seq.value_or(0), op.timestamp};
      const nlohmann::json& v = *op.value;
      if (op.operation == OpKind::Create) {
        w.text = v.value(op.entity_type == EntityType::List ? "name" : "title", "");
        w.position = v.value("position", std::int64_t{0});
        if (op.entity_type == EntityType::Task) {
          w.list_uuid = v.at("list_uuid").get<std::string>();
          list_of_task[op.entity_uuid] = w.list_uuid;
        }
      } else {
        w.text = v.get<std::string>();
      }
      if (op.entity_type == EntityType::Task) w.scope = list_of_task.at(op.entity_uuid);
      writes.push_back(std::move(w));
    }
  }
  return out;
}

// The raw baseline's statements on the bare handle.
class RawWriter : public RawStatements {
 public:
  explicit RawWriter(sqlite3* db)
      : RawStatements(db),
        list_(prepare("INSERT INTO lists (name, parent_id, position, uuid, kind, updated_at) VALUES (?1, NULL, ?2, "
                      "?3, 'list', ?4)")),
        task_(prepare("INSERT INTO tasks (list_id, title, position, uuid, completed, due_date, completed_at, notes, "
                      "archived_at, section_id, recurrence, parent_id, auto_completed, created_at, updated_at) VALUES "
                      "(?1, ?2, ?3, ?4, 0, NULL, NULL, '', NULL, NULL, NULL, NULL, 0, ?5, ?5)")),
        page_(prepare("INSERT INTO note_pages (uuid, parent_id, title, icon, favorite, position, kind, updated_at) "
                      "VALUES (?1, NULL, ?2, NULL, 0, ?3, 'page', ?4)")),
        task_title_(prepare("UPDATE tasks SET title = ?1, updated_at = ?2 WHERE uuid = ?3")),
        page_title_(prepare("UPDATE note_pages SET title = ?1, updated_at = ?2 WHERE uuid = ?3")),
        history_(prepare("INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, "
                         "origin, device_id, server_seq, scope_uuid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'remote', ?7, "
                         "?8, ?9)")) {}

  void write_page(const std::vector<RawWrite>& writes) {
    exec("BEGIN IMMEDIATE");
    for (const RawWrite& w : writes) write(w);
    exec("COMMIT");
  }

 private:
  void write(const RawWrite& w) {
    using calyra_sync::EntityType;
    if (w.type == EntityType::List) {
      bind_text(list_, 1, w.text);
      sqlite3_bind_int64(list_, 2, w.position);
      bind_text(list_, 3, w.uuid);
      bind_text(list_, 4, w.timestamp);
      step(list_);
      list_ids_[w.uuid] = sqlite3_last_insert_rowid(db());
    } else if (w.kind != calyra_sync::OpKind::Create) {
      sqlite3_stmt* s = w.type == EntityType::Task ? task_title_ : page_title_;
      bind_text(s, 1, w.text);
      bind_text(s, 2, w.timestamp);
      bind_text(s, 3, w.uuid);
      step(s);
    } else if (w.type == EntityType::Task) {
      sqlite3_bind_int64(task_, 1, list_ids_.at(w.list_uuid));
      bind_text(task_, 2, w.text);
      sqlite3_bind_int64(task_, 3, w.position);
      bind_text(task_, 4, w.uuid);
      bind_text(task_, 5, w.timestamp);
      step(task_);
    } else {
      bind_text(page_, 1, w.uuid);
      bind_text(page_, 2, w.text);
      sqlite3_bind_int64(page_, 3, w.position);
      bind_text(page_, 4, w.timestamp);
      step(page_);
    }
    bind_text(history_, 1, calyra_sync::to_text(w.type));
    bind_text(history_, 2, w.uuid);
    bind_text(history_, 3, calyra_sync::to_text(w.kind));
    if (w.field) {
      bind_text(history_, 4, *w.field);
    } else {
      sqlite3_bind_null(history_, 4);
    }
    bind_text(history_, 5, w.value);
    bind_text(history_, 6, w.timestamp);
    bind_text(history_, 7, kOtherDevice);
    sqlite3_bind_int64(history_, 8, w.seq);
    bind_text(history_, 9, w.scope);
    step(history_);
  }

  sqlite3_stmt* list_;
  sqlite3_stmt* task_;
  sqlite3_stmt* page_;
  sqlite3_stmt* task_title_;
  sqlite3_stmt* page_title_;
  sqlite3_stmt* history_;
  std::unordered_map<std::string, std::int64_t> list_ids_;
};

// Raw writes: the seconds of every page's rows on a fresh database opened
// as the application opens its own (same journal, same durability).
double raw_seconds(const std::vector<std::vector<RawWrite>>& pages, const std::filesystem::path& file) {
  const auto conn = must(calyra_core::db::open(file.string()), "open");
  RawWriter raw(conn.handle());
  const double s = seconds([&] {
    for (const auto& page : pages) raw.write_page(page);
  });
  const auto history = must(conn.query_row<std::int64_t>("SELECT COUNT(*) FROM history_log WHERE origin = 'remote'"),
                            "count");
  if (history != kOps) die(fmt::format("raw writes made {} history rows", history));
  return s;
}

// A database file and its log, gone.
void remove_database(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

void BM_PullOneHundredThousandOps(benchmark::State& state) {
  Fixture fixture;
  const auto pages = fixture.fetch_pages();
  const auto writes = raw_writes_of(pages);
  std::vector<double> ours, transfer, apply, raw;
  const auto file = fixture.state_dir / "device.db";
  for (auto _ : state) {
    transfer.push_back(baseline_seconds(fixture));
    state.PauseTiming();
    auto slot = sync_engine::make_db_slot();
    sync_engine::lock_db(*slot).set_database(
        {must(calyra_core::db::open(file.string()), "open"), fixture.api->tokens()->user_id});
    state.ResumeTiming();
    sync_engine::PullOutcome outcome;
    ours.push_back(seconds([&] { outcome = sync_engine::sync_pull(*fixture.api, *slot); }));
    state.PauseTiming();
    if (outcome.error) die("pull: " + outcome.error->display());
    if (outcome.applied != static_cast<std::uint64_t>(kOps)) die(fmt::format("pull applied {}", outcome.applied));
    sync_engine::lock_db(*slot).clear();
    remove_database(file);
    apply.push_back(apply_seconds(pages, file));
    remove_database(file);
    raw.push_back(raw_seconds(writes, file));
    remove_database(file);
    state.ResumeTiming();
  }
  const double e = median(ours), t = median(transfer), a = median(apply), r = median(raw);
  state.counters["ours_ops_per_s"] = kOps / e;
  state.counters["transfer_ops_per_s"] = kOps / t;
  state.counters["apply_ops_per_s"] = kOps / a;
  state.counters["raw_ops_per_s"] = kOps / r;
  report_ratio(state, "ratio", "pull end to end / transfer only", e / t);
  report_ratio(state, "apply_over_raw", "apply only / raw writes", a / r, 1.5);
  report_ratio(state, "end_to_end_over_apply", "pull end to end / apply only", e / a, 1.15);
}

}  // namespace

// Three rounds, their medians reported: the rates move by a third from one
// round to the next on a busy machine. Filling the server takes half a
// minute, a round of the four runs about one.
BENCHMARK(BM_PullOneHundredThousandOps)->Unit(benchmark::kMillisecond)->Iterations(3);

QIRO_BENCHMARK_MAIN()
