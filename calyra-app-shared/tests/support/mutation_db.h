// The base of a mutation test: a migrated database (DbTest), readers for
// what a mutation leaves in the operation log and the history, a whole-
// database snapshot for "nothing changed", and a fake vault hook.
//
//   class TaskMutationTest : public calyra_app_shared::testing::MutationTest {};
//   TEST_F(TaskMutationTest, Renames) {
//     must(mutations::set_title(conn(), id, "New", hook.hook()));
//     EXPECT_EQ(log_rows(), (std::vector<LogRow>{{"task", uuid, "update", "title", R"("New")"}}));
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_app_shared/mutations/frame.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

namespace calyra_app_shared::testing {

using calyra_core::testing::must;

// One operation as the log or the hook received it.
struct LogRow {
  std::string entity_type;
  std::string entity_uuid;
  std::string operation;
  std::optional<std::string> field;
  std::optional<std::string> value;
  bool operator==(const LogRow&) const = default;
};
void PrintTo(const LogRow& row, std::ostream* out);

// One history row, with what the history adds to the operation.
struct HistoryRow {
  LogRow op;
  std::string origin;
  std::optional<std::string> scope_uuid;
  bool operator==(const HistoryRow&) const = default;
};
void PrintTo(const HistoryRow& row, std::ostream* out);

// A vault hook that remembers every call, answers handled for the uuids in
// `handled` (for every uuid with `handle_all`), and fails with `failure` at
// the call numbered `fail_at` (0-based).
class FakeHook {
 public:
  std::set<std::string> handled;
  bool handle_all = false;
  std::optional<std::size_t> fail_at;
  std::string failure = "vault 'Private' is locked";
  std::vector<LogRow> calls;

  mutations::ResealHook hook();
};

// Every row of every table of `conn` as text: equal snapshots, equal
// databases. Columns named in `left_out` (those a local clock fills, say)
// are not shown.
std::string database_snapshot(const calyra_core::sql::Connection& conn,
                              const std::set<std::string_view>& left_out = {});

// Makes `to`'s database a copy of `from`'s, through SQLite's backup: the
// fault walks put the fixture back this way before each run.
void copy_database(const calyra_core::sql::Connection& from, const calyra_core::sql::Connection& to);

// One call that must fail: `run` returns error_of(the mutation's result),
// which must be `error`.
struct Refusal {
  const char* name;
  std::function<std::string()> run;
  std::string error;
};

class MutationTest : public calyra_core::testing::DbTest {
 protected:
  // Runs each case in turn: each fails with its text and leaves the whole
  // database as it was, and none reaches the hook.
  void expect_refused(const std::vector<Refusal>& cases);

  // Every row of the operation log, in log order.
  std::vector<LogRow> log_rows();
  // Every history row, in insertion order.
  std::vector<HistoryRow> history_rows();
  // The timestamp of the newest log row.
  std::string last_timestamp();
  // database_snapshot of the test's database.
  std::string snapshot() { return database_snapshot(conn()); }

  FakeHook fake;
};

// The value of `r`; on an error, records a test failure at the caller's line
// and returns a default value so the test can go on.
template <class T>
T must(mutations::MutationResult<T> r, std::source_location at = std::source_location::current()) {
  if (r) return std::move(*r);
  ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line())) << r.error().display();
  return T{};
}

inline void must(mutations::MutationResult<void> r, std::source_location at = std::source_location::current()) {
  if (!r) ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line())) << r.error().display();
}

// The display text of the error of `r`, or "ok" when it succeeded.
template <class T>
std::string error_of(const mutations::MutationResult<T>& r) {
  return r ? std::string("ok") : r.error().display();
}

}  // namespace calyra_app_shared::testing
