// Test fixtures: a fresh database file in its own temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "calyra_core/db.h"

namespace calyra_core::testing {

// The operation time a test's direct model calls write with, in the
// operation clock's form: later than DbTest::kLongAgo, earlier than any time
// the clock itself gives, so a mutation after it is visibly newer.
inline constexpr std::string_view kOpTime = "2001-01-01 00:00:00.000";

// A temporary folder removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A database opened with db::open (fully migrated) in a temporary folder.
class TempDb {
 public:
  TempDb();
  sql::Connection& conn() { return conn_; }
  std::string path() const { return (dir_.path() / "test.db").string(); }

 private:
  TempDir dir_;
  sql::Connection conn_;
};

// Opens `path` with the raw connection and applies only the first `version`
// migrations, as an older program would have left the file.
sql::Connection open_at_version(const std::string& path, int version);

}  // namespace calyra_core::testing
