// What the benchmarks share: fatal checks of set-up steps, a migrated
// database in a temporary folder, a wall-clock timer, and the ratios with
// their targets.
#pragma once

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "calyra_core/db.h"
#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/sqlite_library.h"

namespace qiro_bench {

// A benchmark whose set-up fails measures nothing: it stops at once.
[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "benchmark: %s\n", what.c_str());
  std::abort();
}

template <class T>
T must(calyra_core::CoreResult<T> r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error().display());
  return std::move(*r);
}
inline void must(calyra_core::CoreResult<void> r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error().display());
}

// A fresh temporary folder named after `prefix` (in `parent`, else the
// system's temporary folder), removed with the object.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "qiro-bench", const std::filesystem::path& parent = {}) {
    const std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
    std::string templ = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) die("mkdtemp");
    path_ = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A migrated database (db::open) in a fresh temporary folder, removed with
// the object.
class TempDatabase {
 public:
  TempDatabase() { conn_.emplace(must(calyra_core::db::open(path().string()), "open")); }

  const calyra_core::sql::Connection& conn() const { return *conn_; }
  // The database file, for a second connection.
  std::filesystem::path path() const { return folder_.path() / "bench.db"; }

 private:
  TempFolder folder_;  // outlives the connection
  std::optional<calyra_core::sql::Connection> conn_;
};

// The wall-clock seconds `f()` takes.
template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The middle one of `v` (not empty): a round that a busy machine slowed
// does not move it.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The counters every comparison reports: our rate and the raw rate
// (operations per second) and the ratio of our time to the raw time.
inline void report_against_raw(benchmark::State& state, double ops, double ours_seconds, double raw_seconds) {
  state.counters["ours_ops_per_s"] = ops / ours_seconds;
  state.counters["raw_ops_per_s"] = ops / raw_seconds;
  state.counters["ratio"] = ours_seconds / raw_seconds;
}

// Runs `raw(round)` and then `ours(round)` once per iteration, so both see
// the same machine load, and reports them with `ops_per_round` operations
// each.
template <class Raw, class Ours>
void compare_rounds(benchmark::State& state, int ops_per_round, Raw&& raw, Ours&& ours) {
  double ours_seconds = 0;
  double raw_seconds = 0;
  int round = 0;
  for (auto _ : state) {
    raw_seconds += seconds([&] { raw(round); });
    ours_seconds += seconds([&] { ours(round); });
    ++round;
  }
  report_against_raw(state, static_cast<double>(ops_per_round) * round, ours_seconds, raw_seconds);
}

// The raw baselines' statements on a bare handle: prepared once, finalized
// with the object; any failure ends the benchmark.
class RawStatements {
 public:
  explicit RawStatements(sqlite3* db) : db_(db) {}
  ~RawStatements() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
  }
  RawStatements(const RawStatements&) = delete;
  RawStatements& operator=(const RawStatements&) = delete;

  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db_));
  }

 protected:
  sqlite3* db() const { return db_; }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db_));
    statements_.push_back(s);
    return s;
  }
  // Binds without a copy: the text outlives the statement's next step.
  static void bind_text(sqlite3_stmt* s, int index, std::string_view t) {
    sqlite3_bind_text(s, index, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
  }
  void step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) die(sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }

 private:
  sqlite3* db_;
  std::vector<sqlite3_stmt*> statements_;
};

// The ratios a benchmark names with their targets, printed together once
// every benchmark has run, below the table.
inline std::vector<std::string>& ratio_lines() {
  static std::vector<std::string> lines;
  return lines;
}

// `ratio` (ours ÷ a baseline, lower is better) as the counter `counter` and
// as a line "label: 1.23x (target <= 1.5x)" for the end of the run.
inline void report_ratio(benchmark::State& state, const std::string& counter, const std::string& label,
                         double ratio, double target) {
  state.counters[counter] = ratio;
  char line[256];
  std::snprintf(line, sizeof line, "%s: %.2fx (target <= %gx%s)", label.c_str(), ratio, target,
                ratio <= target ? "" : ", missed");
  ratio_lines().emplace_back(line);
}

// The same for a ratio that only reports, without a target.
inline void report_ratio(benchmark::State& state, const std::string& counter, const std::string& label,
                         double ratio) {
  state.counters[counter] = ratio;
  char line[256];
  std::snprintf(line, sizeof line, "%s: %.2fx", label.c_str(), ratio);
  ratio_lines().emplace_back(line);
}

inline void print_ratio_lines() {
  for (const std::string& line : ratio_lines()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace qiro_bench

// BENCHMARK_MAIN with SQLite set up as the application sets it up, before
// anything in the benchmark uses it.
#define QIRO_BENCHMARK_MAIN()                                          \
  int main(int argc, char** argv) {                                    \
    calyra_core::sql::configure_sqlite_library();                      \
    ::benchmark::Initialize(&argc, argv);                              \
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    ::benchmark::RunSpecifiedBenchmarks();                             \
    ::qiro_bench::print_ratio_lines();                                 \
    ::benchmark::Shutdown();                                           \
    return 0;                                                          \
  }
