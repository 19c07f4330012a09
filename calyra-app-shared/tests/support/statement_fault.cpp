#include "support/statement_fault.h"

namespace calyra_app_shared::testing {

StatementFault::StatementFault(const calyra_core::sql::Connection& conn, std::int64_t n) : db_(conn.handle()), n_(n) {
  sqlite3_trace_v2(db_, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &on_statement, this);
}

StatementFault::~StatementFault() {
  sqlite3_trace_v2(db_, 0, nullptr, nullptr);
  lift();
}

int StatementFault::on_statement(unsigned event, void* self, void* stmt, void* text) {
  auto& me = *static_cast<StatementFault*>(self);
  // The statement has finished (or failed): the limit goes before anything
  // else, another connection's statement included, can run into it.
  if (event == SQLITE_TRACE_PROFILE) {
    if (stmt == me.limited_stmt_) me.lift();
    return 0;
  }
  const std::int64_t index = me.started_++;
  me.texts_.emplace_back(text ? static_cast<const char*>(text) : "");
  if (index == me.n_) {
    me.limited_stmt_ = stmt;
    // Negative arguments read the limits without changing them.
    me.hard_ = sqlite3_hard_heap_limit64(-1);
    me.soft_ = sqlite3_soft_heap_limit64(-1);
    sqlite3_hard_heap_limit64(1);
    me.limited_ = true;
  } else if (index - 1 == me.n_) {
    me.lift();
  }
  return 0;
}

// Setting the hard limit lowered the soft one too: both go back.
void StatementFault::lift() {
  if (!limited_) return;
  sqlite3_hard_heap_limit64(hard_);
  sqlite3_soft_heap_limit64(soft_);
  limited_ = false;
}

}  // namespace calyra_app_shared::testing
