// What the benchmarks share: fatal checks of set-up steps, a migrated
// database in a temporary folder, and a wall-clock timer.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "calyra_core/db.h"
#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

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

// A migrated database (db::open) in a fresh temporary folder, removed with
// the object.
class TempDatabase {
 public:
  TempDatabase() {
    std::string templ = (std::filesystem::temp_directory_path() / "qiro-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) die("mkdtemp");
    dir_ = templ;
    conn_.emplace(must(calyra_core::db::open((dir_ / "bench.db").string()), "open"));
  }
  ~TempDatabase() {
    conn_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;

  const calyra_core::sql::Connection& conn() const { return *conn_; }

 private:
  std::filesystem::path dir_;
  std::optional<calyra_core::sql::Connection> conn_;
};

// The wall-clock seconds `f()` takes.
template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace qiro_bench
