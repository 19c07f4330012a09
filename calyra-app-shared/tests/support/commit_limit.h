// Stands for a process killed just after one of its commits: from
// construction, the first `k` commits on the connection (an autocommit
// write's included) go through, and every later one is turned into a
// rollback, so the database ends as the kill left it whatever the work
// goes on to do. Reopening it afterwards shows what the next start finds.
//
//   CommitLimit kill(conn, 2);
//   (void)the work under test on conn;
//   kill.commits();  // how many commits the work asked for
#pragma once

#include <cstdint>

#include "calyra_core/sqlite.h"

namespace calyra_app_shared::testing {

class CommitLimit {
 public:
  CommitLimit(const calyra_core::sql::Connection& conn, std::int64_t k);
  ~CommitLimit();
  CommitLimit(const CommitLimit&) = delete;
  CommitLimit& operator=(const CommitLimit&) = delete;

  // The commits asked for so far, those turned back included.
  std::int64_t commits() const { return commits_; }

 private:
  static int on_commit(void* self);

  sqlite3* db_;
  std::int64_t k_;
  std::int64_t commits_ = 0;
};

}  // namespace calyra_app_shared::testing
