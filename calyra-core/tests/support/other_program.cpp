/*
 * Uses SQLite's statement trace to run a write on a second connection from inside the first one's
 * work. The hook makes one attempt, at the first matching statement; finish() removes the hook and
 * writes if that attempt failed or never came.
 */
#include "support/other_program.h"

#include <cstdlib>

#include "calyra_core/sync/sync_state.h"

namespace calyra_core::testing {

namespace {
sql::Connection open_raw(const std::string& path) {
  auto conn = sql::Connection::open(path);
  if (!conn) std::abort();
  return std::move(*conn);
}
}  // namespace

OtherProgram::OtherProgram(const std::string& path) : conn_(open_raw(path)) {}

void OtherProgram::write_when(const sql::Connection& watched, std::string part) {
  watched_ = watched.handle();
  part_ = std::move(part);
  sqlite3_trace_v2(watched_, SQLITE_TRACE_STMT, &on_statement, this);
}

bool OtherProgram::finish() {
  if (watched_ != nullptr) sqlite3_trace_v2(watched_, 0, nullptr, nullptr);
  watched_ = nullptr;
  if (!written_) written_ = write();
  return written_;
}

int OtherProgram::on_statement(unsigned, void* self, void*, void* text) {
  auto& me = *static_cast<OtherProgram*>(self);
  if (!me.tried_ && std::string_view(static_cast<const char*>(text)).find(me.part_) != std::string_view::npos) {
    // Set before the write and kept even if it fails, so later matching statements do not try
    // again.
    me.tried_ = true;
    me.written_ = me.write();
  }
  return 0;
}

bool OtherProgram::write() { return sync::set_sync_state(conn_, kKey, "1").has_value(); }

}  // namespace calyra_core::testing
