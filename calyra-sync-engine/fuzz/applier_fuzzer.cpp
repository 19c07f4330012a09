// Any sequence of pulled operations into the dispatcher: each comes out as
// an outcome or an error value, never a crash; an unknown field never passes
// the dispatcher as an error, and no operation reports a failure of the
// database itself on a healthy in-memory database.
//
// Input: lines in groups of six, one operation per group: entity type,
// uuid, operation, field, value, timestamp ("-" for an absent field or
// value). Each input runs in a transaction that is rolled back, so inputs do
// not depend on each other.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "calyra_core/db.h"
#include "calyra_core/sql_conn.h"
#include "calyra_sync_engine/dispatcher.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "applier fuzzer: %s\n", what);
  std::abort();
}

calyra_core::sql::Connection& database() {
  static calyra_core::sql::Connection* conn = [] {
    auto opened = calyra_core::sql::Connection::open_in_memory();
    if (!opened) fault("open");
    auto ready = calyra_core::db::init(std::move(*opened));
    if (!ready) fault("migrations");
    return new calyra_core::sql::Connection(std::move(*ready));
  }();
  return *conn;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string_view> optional_of(std::string_view line) {
  return line == "-" ? std::nullopt : std::optional<std::string_view>(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& conn = database();
  if (!conn.execute_batch("BEGIN")) fault("begin");
  calyra_core::SqlConnAdapter engine(conn);
  const auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 0; i + 6 <= lines.size(); i += 6) {
    const std::string_view type = lines[i];
    auto r = calyra_sync_engine::apply_remote_operation(engine, type, lines[i + 1], lines[i + 2],
                                                        optional_of(lines[i + 3]), optional_of(lines[i + 4]),
                                                        lines[i + 5]);
    if (!r && (r.error().kind() == calyra_core::EngineError::Kind::Transient ||
               r.error().kind() == calyra_core::EngineError::Kind::UnknownField)) {
      fault("a transient failure or an unknown field passed the dispatcher");
    }
    if (r && *r == calyra_sync_engine::OpOutcome::NotHandled && type == "task") fault("task not handled");
  }
  if (!conn.execute_batch("ROLLBACK")) fault("rollback");
  return 0;
}
