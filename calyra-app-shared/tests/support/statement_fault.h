// Makes one chosen statement of a connection fail as the database itself
// fails (full, unreadable, out of memory): while the statement numbered `n`
// (from 0, counted from construction, each statement SQLite starts on the
// connection, triggers' included) runs, SQLite may allocate no memory, so
// it ends with SQLITE_NOMEM and SQLite rolls back that statement or the
// whole transaction, as it does for a full disk or an I/O error. A
// statement that allocates nothing runs as usual.
//
//   StatementFault fault(conn, 12);
//   auto r = the work under test on conn;  // failed, or statement 12 needed no memory
//   fault.started();                        // how many statements the work started
//   fault.texts();                          // and the text of each, in that order
//
// The limit is SQLite's, for the whole process: other connections must be
// idle while the statement runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calyra_core/sqlite.h"

namespace calyra_app_shared::testing {

class StatementFault {
 public:
  StatementFault(const calyra_core::sql::Connection& conn, std::int64_t n);
  ~StatementFault();
  StatementFault(const StatementFault&) = delete;
  StatementFault& operator=(const StatementFault&) = delete;

  // The number of statements started so far.
  std::int64_t started() const { return started_; }
  // The text of each statement started so far, by number (a trigger's
  // statements as SQLite names them, "-- TRIGGER ...").
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  static int on_statement(unsigned event, void* self, void* stmt, void* text);
  void lift();

  sqlite3* db_;
  std::int64_t n_;
  std::int64_t started_ = 0;
  std::vector<std::string> texts_;
  bool limited_ = false;
  void* limited_stmt_ = nullptr;
  sqlite3_int64 hard_ = 0;
  sqlite3_int64 soft_ = 0;
};

}  // namespace calyra_app_shared::testing
