// Global search and the history feed on a generated database, each against
// the same SQL run raw through SQLite's C interface in the same run.
//
// Data: 100,000 tasks and 100,000 note blocks made of common words, and
// 1,000,000 history rows. Reported counters: our time, the raw time and
// their ratio (targets: search <= 1.5x its lower bound, also shown beside the
// one-statement form it replaced; feed pages <= 1.5x raw; a deep feed page
// <= 2x the first page).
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
#include "bench_support.h"
#include "support/search_reference.h"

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

// The queries a user types: two common words, the start of one word, and
// one word most rows hold.
constexpr const char* kQueries[] = {"meeting project", "bud", "meeting"};

using Rows = std::vector<std::string>;

Rows ours_rows(const sql::Connection& c, std::string_view query) {
  Rows out;
  for (const auto& h : qiro_bench::must(models::global_search::search(c, query), "search")) {
    out.push_back(fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", h.kind, h.id, h.uuid, h.title, h.snippet, h.rank,
                              h.context, h.parent_id, h.parent_uuid, h.extra));
  }
  return out;
}

Rows reference_rows(const sql::Connection& c, std::string_view match) {
  return qiro_bench::must(c.query_map(calyra_core::testing::kSearchAllReference, {match},
                                      [](const sql::Row& r) {
                                        return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", r.get<std::string>(0),
                                                           r.get<std::int64_t>(1), r.get<std::string>(2),
                                                           r.get<std::string>(3), r.get<std::string>(4),
                                                           r.get<double>(5), r.get<std::string>(6),
                                                           r.get<std::int64_t>(7), r.get<std::string>(8),
                                                           r.get<std::string>(9));
                                      }),
                          "reference search");
}

// Counters: our time; the lower bound of ranking first (the arms' MATCH with
// their filters, only kind, id and bm25, sorted and cut, no snippets) run
// raw; the one-statement form that computes every snippet, run raw; and
// ours / bound (target <= 1.5).
void BM_SearchAll(benchmark::State& state) {
  auto& c = *fixture().conn;
  const char* query = kQueries[state.range(0)];
  const std::string match = models::fts_query(query).value();
  if (ours_rows(c, query) != reference_rows(c, match)) qiro_bench::die(fmt::format("rows differ for '{}'", query));
  for (auto _ : state) {
    auto hits = models::global_search::search(c, query);
    benchmark::DoNotOptimize(hits);
  }
  const double ours = seconds_per_call([&] { (void)models::global_search::search(c, query); }, 5);
  const double bound = seconds_per_call(
      [&] { run_raw(c.handle(), models::global_search::ranking_statement(), {sql::Value(match)}); }, 5);
  const double old = seconds_per_call(
      [&] { run_raw(c.handle(), calyra_core::testing::kSearchAllReference, {sql::Value(match)}); }, 2);
  state.SetLabel(query);
  state.counters["ours_ms"] = ours * 1e3;
  state.counters["bound_ms"] = bound * 1e3;
  state.counters["one_statement_ms"] = old * 1e3;
  state.counters["ratio"] = ours / bound;
}
// 0: two words; 1: a one-word prefix; 2: a word most rows hold.
BENCHMARK(BM_SearchAll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// Pasted text: one word 16,000 times (96 KB). Only its repeats are dropped,
// so it answers like the word itself.
void BM_SearchPastedText(benchmark::State& state) {
  auto& c = *fixture().conn;
  std::string query;
  for (int i = 0; i < 16000; ++i) query += "bud ";
  for (auto _ : state) {
    auto hits = models::global_search::search(c, query);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["ours_ms"] = seconds_per_call([&] { (void)models::global_search::search(c, query); }, 5) * 1e3;
}
BENCHMARK(BM_SearchPastedText)->Unit(benchmark::kMillisecond)->Iterations(5);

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

QIRO_BENCHMARK_MAIN()
