/*
 * Gives each test its own folder and database file, and can also stop the migrations at an earlier
 * version. Setup failures abort, so callers never hold a half-made fixture.
 */
#include "support/temp_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace calyra_core::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "qiro-test-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) std::abort();
  path_ = templ;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {
sql::Connection open_or_die(const std::string& path) {
  auto c = db::open(path);
  if (!c) {
    ADD_FAILURE() << c.error().display();
    std::abort();
  }
  return std::move(*c);
}
}  // namespace

// dir_ is declared before conn_, so the folder exists before the open and outlives the connection.
TempDb::TempDb() : conn_(open_or_die((dir_.path() / "test.db").string())) {}

sql::Connection open_at_version(const std::string& path, int version) {
  auto conn = sql::Connection::open(path);
  if (!conn) std::abort();
  auto all = db::schema_migrations();
  if (!conn->execute_batch("PRAGMA foreign_keys = OFF") ||
      !db::run_migrations(*conn, all.first(static_cast<std::size_t>(version)))) {
    ADD_FAILURE() << "could not migrate to version " << version;
    std::abort();
  }
  return std::move(*conn);
}

}  // namespace calyra_core::testing
