// The apply entry and the dispatcher: routing by entity type, the outcome
// conversion, the errors the pull sees, and database failures that must not
// be mistaken for operations that can never apply.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>

#include "applier_fixture.h"
#include "calyra_core/history.h"
#include "calyra_core/sync/apply.h"

namespace calyra_sync_engine {
namespace {

constexpr std::string_view kTask = "6f0c6a53-0d7e-4c55-9a51-6c1b2f6b7a01";

class DispatcherTest : public testing::ApplierTest {};

TEST_F(DispatcherTest, TheTwentySevenEntityTypesEachHaveOneSlot) {
  const auto types = entity_types();
  EXPECT_EQ(types.size(), 27u);
  std::set<std::string_view> distinct(types.begin(), types.end());
  EXPECT_EQ(distinct.size(), types.size());
  for (std::string_view type : types) {
    EXPECT_TRUE(calyra_core::history::table_for_entity_type(type)) << type;
    EXPECT_TRUE(is_entity_type(type)) << type;
  }
  for (std::string_view other : {"Task", "tasks", "", "task ", "vaults"}) EXPECT_FALSE(is_entity_type(other));
}

// An operation name no applier takes shows where the type went: to its
// applier ("unknown <type> operation: ...") or to a slot still empty in this
// build ("unknown operation: <type>/...").
TEST_F(DispatcherTest, EveryEntityTypeReachesItsSlot) {
  const std::set<std::string_view> landed = {"task", "list", "section", "calendar", "event"};
  const std::string before = snapshot();
  for (std::string_view type : entity_types()) {
    const std::string t(type);
    const std::string by_applier = "invalid argument: unknown " + t + " operation: Bogus";
    const std::string by_empty_slot = "invalid argument: unknown operation: " + t + "/Bogus";
    const std::string got = apply(type, kTask, "Bogus");
    if (landed.contains(type)) {
      EXPECT_EQ(got, by_applier);
    } else {
      EXPECT_TRUE(got == by_applier || got == by_empty_slot) << got;
    }
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DispatcherTest, UnknownEntityTypesAreReportedAndTouchNothing) {
  const std::string before = snapshot();
  EXPECT_EQ(apply("Task", kTask, "create", {}, R"({"title":"A"})"), "invalid argument: unknown operation: Task/create");
  EXPECT_EQ(apply("tasks", kTask, "delete"), "invalid argument: unknown operation: tasks/delete");
  EXPECT_EQ(apply("", kTask, "update", "title"), "invalid argument: unknown operation: /update");
  EXPECT_EQ(snapshot(), before);

  calyra_core::SqlConnAdapter engine(conn());
  auto r = apply_remote_operation(engine, "Task", kTask, "create", {}, {}, kT1);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, OpOutcome::NotHandled);
}

TEST_F(DispatcherTest, TheEntryWithoutADispatcherHandlesNothing) {
  auto r = calyra_core::sync::apply_incoming_op(conn(), nullptr, "task", kTask, "create", {}, {}, kT1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid argument: unknown operation: task/create");
}

TEST(Outcome, ConvertsAnAppliersResult) {
  EXPECT_EQ(outcome({}), OpOutcome::Applied);
  EXPECT_EQ(outcome(engine_fail(EngineError::unknown_field("task", "name"))), OpOutcome::UnknownField);
  for (const EngineError& e : {EngineError::invalid_argument("update requires field"),
                               EngineError::backend("NOT NULL constraint failed: tasks.title"),
                               EngineError::transient("database is locked", SQLITE_BUSY)}) {
    auto r = outcome(engine_fail(e));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), e);
  }
}

// Whatever an applier reports, the entry shows "invalid argument: " and the
// text, a refusal of the database's own rules included.
TEST_F(DispatcherTest, TheEntryShowsApplierErrorsAsInvalidArguments) {
  ASSERT_EQ(apply("task", kTask, "create", {}, {}, kT0), "applied");
  EXPECT_EQ(apply("task", kTask, "update", "title", "null"),
            "invalid argument: NOT NULL constraint failed: tasks.title");
  EXPECT_EQ(apply("task", kTask, "update", {}), "invalid argument: update requires field");
  EXPECT_EQ(apply("task", kTask, "update", "name", "\"x\""), "unknown field");
  EXPECT_EQ(cols("tasks", kTask, "title, updated_at"), "Untitled|" + std::string(kT0));
}

// A database held by another writer past the busy time-out is not a fault of
// the operation: it comes back as a transient failure, so the pull can stop
// and retry the page instead of skipping the change for good.
TEST_F(DispatcherTest, ALockedDatabaseIsATransientFailureAndChangesNothing) {
  ASSERT_EQ(apply("task", kTask, "create", {}, R"({"title":"Kept"})", kT0), "applied");
  exec("PRAGMA busy_timeout = 20");
  auto other = calyra_core::sql::Connection::open(db_path());
  ASSERT_TRUE(other) << other.error().display();
  ASSERT_TRUE(other->execute_batch("BEGIN IMMEDIATE"));
  const std::string before = snapshot();

  struct Case {
    const char* op;
    OptText field;
    OptText value;
  };
  const Case cases[] = {
      {"create", {}, R"({"title":"New"})"},
      {"update", "title", "\"Changed\""},
      {"delete", {}, {}},
  };
  for (const Case& c : cases) {
    const std::string_view uuid = std::string_view(c.op) == "create" ? "0e6b1d8e-1111-4f5e-8c11-000000000002" : kTask;
    auto r = apply_incoming_op(conn(), "task", uuid, c.op, c.field, c.value, kT1);
    ASSERT_FALSE(r) << c.op;
    EXPECT_TRUE(r.error().is_transient()) << r.error().display();
    EXPECT_EQ(r.error().kind(), calyra_core::CoreError::Kind::Sqlite);
    EXPECT_EQ(r.error().sqlite_code() & 0xff, SQLITE_BUSY);

    calyra_core::SqlConnAdapter engine(conn());
    auto direct = apply_remote_operation(engine, "task", uuid, c.op, c.field, c.value, kT1);
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().kind(), EngineError::Kind::Transient);
  }
  ASSERT_TRUE(other->execute_batch("ROLLBACK"));
  EXPECT_EQ(snapshot(), before);
  // Once the lock is gone the same operation applies.
  EXPECT_EQ(apply("task", kTask, "update", "title", "\"Changed\""), "applied");
  EXPECT_EQ(cols("tasks", kTask, "title"), "Changed");
}

// A dispatcher that writes a list, then fails as a full disk would: the
// entry must leave nothing of the operation and keep the failure transient.
EngineResult<OpOutcome> write_then_fail(SqlConn& conn, std::string_view, std::string_view uuid, std::string_view,
                                        OptText, OptText, std::string_view) {
  if (auto r = conn.execute("INSERT INTO lists (name, uuid) VALUES ('half', ?1)", {SqlValue(uuid)}); !r) {
    return engine_fail(std::move(r.error()));
  }
  return engine_fail(EngineError::transient("database or disk is full", SQLITE_FULL));
}

TEST_F(DispatcherTest, AFailedOperationLeavesNothingAndStaysTransient) {
  auto alone = calyra_core::sync::apply_incoming_op(conn(), &write_then_fail, "list", "half-1", "create", {}, {}, kT1);
  ASSERT_FALSE(alone);
  EXPECT_TRUE(alone.error().is_transient()) << alone.error().display();
  EXPECT_EQ(query("SELECT COUNT(*) FROM lists WHERE name = 'half'"), "0");
  EXPECT_TRUE(conn().is_autocommit());

  // Inside the caller's transaction: the caller's own writes and the
  // operations before stay, the failed one is gone, and the caller's
  // rollback takes back the applied ones too.
  {
    auto tx = calyra_core::sql::Transaction::begin(conn());
    ASSERT_TRUE(tx);
    exec("INSERT INTO lists (name, uuid) VALUES ('caller', 'c-1')");
    ASSERT_EQ(apply("task", kTask, "create", {}, R"({"title":"Kept"})", kT0), "applied");
    auto failed = calyra_core::sync::apply_incoming_op(conn(), &write_then_fail, "list", "half-2", "create", {}, {}, kT1);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is_transient());
    EXPECT_FALSE(conn().is_autocommit());
    EXPECT_EQ(query("SELECT group_concat(name) FROM lists WHERE uuid IN ('c-1', 'half-2')"), "caller");
    EXPECT_EQ(cols("tasks", kTask, "title"), "Kept");
    tx->rollback();
  }
  EXPECT_EQ(cols("tasks", kTask, "title"), "none");
  EXPECT_EQ(query("SELECT COUNT(*) FROM lists WHERE uuid = 'c-1'"), "0");
}

}  // namespace
}  // namespace calyra_sync_engine
