// Another program with the same database file open, within one test
// process: at the moment a watched connection starts a chosen statement, it
// commits a write of its own (it stores "1" under the sync_state key kKey).
//
// It has no busy wait. A write it cannot make then, because the watched
// connection holds the file's write lock, it makes at finish(), after the
// watched work, as its busy wait would have.
//
//   OtherProgram other(path);
//   other.write_when(conn, "INSERT INTO sync_log");
//   ... the watched work on conn ...
//   EXPECT_TRUE(other.finish());
#pragma once

#include <string>
#include <string_view>

#include "calyra_core/sqlite.h"

namespace calyra_core::testing {

class OtherProgram {
 public:
  static constexpr std::string_view kKey = "other-program";

  explicit OtherProgram(const std::string& path);
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Writes once, just before the first statement of `watched` whose text
  // contains `part` runs. The object must outlive the watched connection,
  // or finish() be called while that is still open.
  void write_when(const sql::Connection& watched, std::string part);

  // Stops watching and makes the write if it could not be made then;
  // whether it is made.
  bool finish();

 private:
  static int on_statement(unsigned, void* self, void*, void* text);
  bool write();

  sql::Connection conn_;
  sqlite3* watched_ = nullptr;
  std::string part_;
  bool tried_ = false;
  bool written_ = false;
};

}  // namespace calyra_core::testing
