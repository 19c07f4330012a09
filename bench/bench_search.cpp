// Global search and the history feed on a generated database, each against
// the same SQL run raw through SQLite's C interface in the same run.
//
// Data: 100,000 tasks and 100,000 note blocks made of common words, and
// 1,000,000 history rows. Reported counters: our time, the raw time and
// their ratio (targets: search <= 1.5x raw; feed pages <= 1.5x raw; a deep
// feed page <= 2x the first page).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "calyra_core/db.h"
#include "calyra_core/models/global_search.h"
#include "calyra_core/models/history.h"
#include "calyra_core/uuid.h"

using namespace calyra_core;
namespace fs = std::filesystem;

namespace {

constexpr const char* kWords[] = {
    "meeting", "project", "report", "review", "budget", "garden", "kitchen", "call",   "email",  "plan",
    "draft",   "team",    "client", "invoice", "travel", "book",   "order",   "fix",    "update", "design",
    "market",  "school",  "doctor", "car",     "house",  "paint",  "music",   "friend", "family", "weekly",
    "monthly", "notes",   "ideas",  "recipe",  "dinner", "lunch",  "shop",    "buy",    "sell",   "list",
    "summary", "goal",    "health", "sport",   "run",    "walk",   "read",    "write",  "study",  "exam"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string sentence(std::mt19937& rng, int n) {
  // Zipf-like: low indexes are common, so a two-word query hits many rows.
  std::geometric_distribution<int> pick(0.12);
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s.push_back(' ');
    s += kWords[pick(rng) % kWordCount];
  }
  return s;
}

struct Fixture {
  fs::path dir;
  std::optional<sql::Connection> conn;

  Fixture() {
    dir = fs::temp_directory_path() / ("qiro-bench-search-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    conn.emplace(std::move(db::open((dir / "bench.db").string()).value()));
    std::mt19937 rng(42);
    auto& c = *conn;
    (void)c.execute_batch("BEGIN");
    (void)c.execute("INSERT INTO note_pages (uuid, title) VALUES (?1, 'Bench page')", {new_uuid()});
    const auto page = c.last_insert_rowid();
    auto task = c.prepare("INSERT INTO tasks (list_id, title, notes, uuid) VALUES (1, ?1, ?2, ?3)").value();
    auto block = c.prepare("INSERT INTO note_blocks (uuid, page_id, plain_text, position) VALUES (?1, ?2, ?3, ?4)").value();
    for (int i = 0; i < 100000; ++i) {
      (void)task.bind({sentence(rng, 5), sentence(rng, 8), new_uuid()});
      (void)task.run();
      (void)block.bind({new_uuid(), page, sentence(rng, 14), i});
      (void)block.run();
    }
    auto hist = c.prepare(
                     "INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, origin, scope_uuid)"
                     " VALUES ('task', ?1, 'update', 'title', '\"x\"', '2026-01-01 00:00:00.000', 'local', NULL)")
                    .value();
    for (int i = 0; i < 1000000; ++i) {
      (void)hist.bind({fmt::format("u{}", i % 5000)});
      (void)hist.run();
    }
    (void)c.execute_batch("COMMIT");
  }
  ~Fixture() {
    conn.reset();
    fs::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs `sql` with one text or integer parameters through the raw C
// interface, stepping every row and touching each column.
void run_raw(sqlite3* db, std::string_view sql, const std::vector<sql::Value>& params) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (auto* s = std::get_if<std::string>(&params[i])) {
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(stmt, static_cast<int>(i + 1), std::get<std::int64_t>(params[i]));
    }
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int col = 0; col < sqlite3_column_count(stmt); ++col) benchmark::DoNotOptimize(sqlite3_column_text(stmt, col));
  }
  sqlite3_finalize(stmt);
}

template <class F>
double seconds_per_call(F&& f, int reps) {
  f();  // warm the page cache
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

constexpr const char* kQuery = "meeting project";

void BM_SearchAll(benchmark::State& state) {
  auto& c = *fixture().conn;
  const std::string match = models::fts_query(kQuery).value();
  for (auto _ : state) {
    auto hits = models::global_search::search(c, kQuery);
    benchmark::DoNotOptimize(hits);
  }
  const double ours = seconds_per_call([&] { (void)models::global_search::search(c, kQuery); }, 5);
  const double raw = seconds_per_call(
      [&] { run_raw(c.handle(), models::global_search::fts_statement(), {sql::Value(match)}); }, 5);
  state.counters["ours_ms"] = ours * 1e3;
  state.counters["raw_ms"] = raw * 1e3;
  state.counters["ratio"] = ours / raw;
}
BENCHMARK(BM_SearchAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HistoryFeed(benchmark::State& state) {
  auto& c = *fixture().conn;
  const std::int64_t before = state.range(0) == 0 ? std::numeric_limits<std::int64_t>::max() : 500;
  const std::optional<std::int64_t> before_arg = state.range(0) == 0 ? std::nullopt : std::optional(before);
  for (auto _ : state) {
    auto rows = models::history::feed(c, before_arg, 100, {});
    benchmark::DoNotOptimize(rows);
  }
  const double ours = seconds_per_call([&] { (void)models::history::feed(c, before_arg, 100, {}); }, 50);
  const double raw = seconds_per_call(
      [&] { run_raw(c.handle(), models::history::feed_statement(0), {sql::Value(before), sql::Value(std::int64_t{100})}); },
      50);
  const double first = seconds_per_call([&] { (void)models::history::feed(c, std::nullopt, 100, {}); }, 50);
  state.counters["ours_ms"] = ours * 1e3;
  state.counters["raw_ms"] = raw * 1e3;
  state.counters["ratio"] = ours / raw;
  state.counters["vs_first_page"] = ours / first;
}
// 0: the first page; 1: a page deep in the feed (ids below 500 of 1,000,000).
BENCHMARK(BM_HistoryFeed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
