#include "support/commit_limit.h"

namespace calyra_app_shared::testing {

CommitLimit::CommitLimit(const calyra_core::sql::Connection& conn, std::int64_t k) : db_(conn.handle()), k_(k) {
  sqlite3_commit_hook(db_, &on_commit, this);
}

CommitLimit::~CommitLimit() { sqlite3_commit_hook(db_, nullptr, nullptr); }

// A non-zero answer makes SQLite roll the transaction back.
int CommitLimit::on_commit(void* self) {
  auto& me = *static_cast<CommitLimit*>(self);
  return me.commits_++ < me.k_ ? 0 : 1;
}

}  // namespace calyra_app_shared::testing
