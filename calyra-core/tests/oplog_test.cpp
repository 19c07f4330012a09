// The operation log: its clock, recording a local operation, the push queue
// and the sync state.
#include <gtest/gtest.h>

#include <regex>

#include "calyra_core/sql_conn.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/util.h"
#include "calyra_core/uuid.h"
#include "support/other_program.h"
#include "support/temp_db.h"

using namespace calyra_core;
using namespace calyra_core::sync;
using calyra_core::testing::OtherProgram;
using calyra_core::testing::TempDb;

namespace {

// The uuid of the one task that SetUp inserts; operations naming it are the ones that can stamp a
// row.
constexpr const char* kTask = "11111111-1111-4111-8111-111111111111";

struct OpLog : ::testing::Test {
  TempDb db;
  // Refers into db, so db has to stay declared above it: members are initialized in order of
  // declaration.
  const sql::Connection& conn = db.conn();

  void SetUp() override {
    // The old updated_at makes a stamp visible: as long as a test still reads 2000-01-01 00:00:00,
    // no operation has touched the row.
    ASSERT_TRUE(conn.execute("INSERT INTO tasks (list_id, title, uuid, updated_at) VALUES (1, 'a', ?1, ?2)",
                             {kTask, "2000-01-01 00:00:00"}));
  }

  // Asks the clock for a timestamp without logging anything, so the answer depends on the wall
  // clock and on the rows already in sync_log.
  std::string next_ts() {
    SqlConnAdapter engine(conn);
    return util::now_ts(engine).value();
  }
  // A log row as an earlier run (or another clock) left it.
  void log_at(const std::string& ts) {
    ASSERT_TRUE(conn.execute(
        "INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp) VALUES ('task', ?1, 'update', ?2)",
        {kTask, ts}));
  }
  // The table name is pasted into the SQL, since a name cannot be bound as a parameter; pass
  // literals.
  int count(const char* table) {
    return conn.query_row<int>(std::string("SELECT count(*) FROM ") + table).value();
  }
  std::string task_updated_at() {
    return conn.query_row<std::string>("SELECT updated_at FROM tasks WHERE uuid = ?1", {kTask}).value();
  }
  // ASSERT_TRUE returns from this helper alone. The calling test runs on after a failure here, so
  // it has to check the resulting rows itself.
  void record_title(const char* title) {
    auto r = record_local_op(conn, "task", kTask, "update", "title", title);
    ASSERT_TRUE(r) << r.error().display();
  }
};

// The form of a clock timestamp: fixed width with three digits of milliseconds. Because of the
// fixed width, comparing two of them as strings also compares them as times.
const std::regex kMillis(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");

}  // namespace

TEST_F(OpLog, ClockFollowsTheWallClockOnAnEmptyLog) {
  // Takes the wall time from SQLite in the same format as the clock, so that the readings before
  // and after can bracket ts by string comparison.
  auto wall = [&] { return conn.query_row<std::string>("SELECT strftime('%Y-%m-%d %H:%M:%f','now')").value(); };
  const std::string before = wall();
  const std::string ts = next_ts();
  const std::string after = wall();
  EXPECT_TRUE(std::regex_match(ts, kMillis)) << ts;
  EXPECT_LE(before, ts);
  EXPECT_LE(ts, after);
}

TEST_F(OpLog, ClockNeverGoesBackWhenTheWallClockIsBehindTheLog) {
  struct Case {
    const char* last;
    const char* next;
  };
  // The next time is the last one plus a millisecond, with the carry running as far as it must:
  // .999 becomes the next second, and the end of 2999 rolls over into the year 3000. A time
  // without a fraction counts as .000.
  const Case cases[] = {
      {"2999-05-01 10:00:00.999", "2999-05-01 10:00:01.000"},
      {"2999-05-01 10:00:00", "2999-05-01 10:00:00.001"},  // a row from before milliseconds
      {"2999-12-31 23:59:59.999", "3000-01-01 00:00:00.000"},
  };
  for (const Case& c : cases) {
    // The rows pile up from case to case. The second case logs an earlier time than the first and
    // still expects its own successor, so the clock follows the row logged last, not the greatest
    // timestamp in the table.
    log_at(c.last);
    EXPECT_EQ(next_ts(), c.next) << c.last;
  }
  // An unreadable last timestamp gives way to the wall clock.
  log_at("not a time");
  EXPECT_TRUE(std::regex_match(next_ts(), kMillis));
}

TEST_F(OpLog, RecordedOperationsAreStrictlyIncreasingAndStampTheRow) {
  // This row lies far ahead of the wall clock, so each recorded time is a step of one millisecond
  // from here: .999, then 01.000, then 01.001.
  log_at("2999-05-01 10:00:00.998");
  record_title("b");
  record_title("c");
  record_title("d");
  auto ops = pending_ops(conn).value();
  // The row from log_at is pending too, which is why the three recorded operations start at index
  // 1.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[1].timestamp, "2999-05-01 10:00:00.999");
  EXPECT_EQ(ops[2].timestamp, "2999-05-01 10:00:01.000");
  EXPECT_EQ(ops[3].timestamp, "2999-05-01 10:00:01.001");
  EXPECT_EQ(task_updated_at(), ops[3].timestamp);

  const auto& op = ops[3];
  EXPECT_EQ(op.entity_type, "task");
  EXPECT_EQ(op.entity_uuid, kTask);
  EXPECT_EQ(op.operation, "update");
  EXPECT_EQ(op.field, "title");
  EXPECT_EQ(op.value, "d");

  // The history row carries the same timestamp and the task's list as scope.
  auto history = conn.query_one(
      "SELECT op_timestamp, origin, scope_uuid, device_id, server_seq FROM history_log ORDER BY id DESC LIMIT 1",
      {}, [](const sql::Row& r) {
        // device_id and server_seq are read as null flags, since both are expected to be NULL for
        // a local operation and could not be read as values.
        return std::tuple(r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                          r.is_null(3), r.is_null(4));
      });
  ASSERT_TRUE(history);
  const std::string inbox = conn.query_row<std::string>("SELECT uuid FROM lists WHERE id = 1").value();
  EXPECT_EQ(*history, std::tuple(op.timestamp, std::string("local"), inbox, true, true));
}

TEST_F(OpLog, AnOperationRecordedAtItsReadTimeKeepsItUnlessTheLogMovedOnSince) {
  struct Case {
    const char* name;
    const char* last_logged;  // the log's last row when the time was read
    const char* logged_since;  // a row recorded after the read, or none
    const char* given;
    const char* recorded;
  };
  // The given time is kept while it is later than the log's last row: .101 after .100. Once
  // another row has taken .101, keeping it would make two equal timestamps, so the operation moves
  // on to .102.
  const Case cases[] = {
      {"ahead of the log", "2999-05-01 10:00:00.100", nullptr, "2999-05-01 10:00:00.101", "2999-05-01 10:00:00.101"},
      {"another operation since", "2999-05-01 10:00:00.100", "2999-05-01 10:00:00.101", "2999-05-01 10:00:00.101",
       "2999-05-01 10:00:00.102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the rows of the previous case, so that the clock and the pending list see this case
    // alone.
    ASSERT_TRUE(conn.execute("DELETE FROM sync_log"));
    log_at(c.last_logged);
    // Reading the time reserves nothing: the log still ends at last_logged, which is what lets
    // another row take the same time in the second case.
    EXPECT_EQ(next_op_timestamp(conn).value(), c.given);
    if (c.logged_since) log_at(c.logged_since);
    ASSERT_TRUE(record_local_op(conn, "task", kTask, "update", "title", "\"t\"", c.given));
    EXPECT_EQ(pending_ops(conn).value().back().timestamp, c.recorded);
    EXPECT_EQ(task_updated_at(), c.recorded);
  }
}

TEST_F(OpLog, RecordingWorksWithoutTheRowAndForEveryKindOfEntity) {
  // A purged row: log and history rows are still written.
  ASSERT_TRUE(record_local_op(conn, "task", "gone", "delete", std::nullopt, std::nullopt));
  // Vault operations are queued for push but leave no history.
  ASSERT_TRUE(record_local_op(conn, "vault", "v1", "update", "settings", "{}"));
  // A type without a table is logged too.
  ASSERT_TRUE(record_local_op(conn, "Task", kTask, "update", "title", "\"x\""));
  // All three calls reach the log, while the history takes the purged task and the unknown type
  // but not the vault.
  EXPECT_EQ(count("sync_log"), 3);
  EXPECT_EQ(count("history_log"), 2);
  // The third call does name the existing task, but under the type "Task". Types are matched by
  // case, so no row is stamped.
  EXPECT_EQ(task_updated_at(), "2000-01-01 00:00:00");
}

TEST_F(OpLog, AFailedStepQueuesNothingAndStampsNothing) {
  struct Case {
    const char* trigger;
    CoreError::Kind kind;
    const char* display;
  };
  // Each trigger refuses one of the three writes of an operation: the history row, the stamp or
  // the log row. ABORT undoes just the statement that failed, so the writes made before it have to
  // be taken back by record_local_op. A refused history row is reported as an invalid argument,
  // the other two as SQLite errors.
  const Case cases[] = {
      {"CREATE TEMP TRIGGER t BEFORE INSERT ON history_log BEGIN SELECT RAISE(ABORT, 'history refused'); END",
       CoreError::Kind::InvalidArg, "invalid argument: history refused"},
      {"CREATE TEMP TRIGGER t BEFORE UPDATE OF updated_at ON tasks BEGIN SELECT RAISE(ABORT, 'stamp refused'); END",
       CoreError::Kind::Sqlite, "sqlite: stamp refused"},
      {"CREATE TEMP TRIGGER t BEFORE INSERT ON sync_log BEGIN SELECT RAISE(ABORT, 'log refused'); END",
       CoreError::Kind::Sqlite, "sqlite: log refused"},
  };
  // Both ways of undoing are needed. Without a caller's transaction the whole call is rolled back;
  // inside one, the call must take back its own writes and leave the caller's.
  for (bool in_caller_transaction : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.display);
      ASSERT_TRUE(conn.execute_batch(c.trigger));
      std::optional<sql::Transaction> outer;
      if (in_caller_transaction) {
        outer.emplace(sql::Transaction::begin(conn).value());
        // The caller's own work before the call stays for the caller to decide.
        ASSERT_TRUE(conn.execute("UPDATE tasks SET title = 'caller' WHERE uuid = ?1", {kTask}));
      }
      auto r = record_local_op(conn, "task", kTask, "update", "title", "\"b\"");
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind(), c.kind);
      EXPECT_EQ(r.error().display(), c.display);
      EXPECT_EQ(count("sync_log"), 0);
      EXPECT_EQ(count("history_log"), 0);
      EXPECT_EQ(task_updated_at(), "2000-01-01 00:00:00");
      if (outer) {
        // The failed call must not have ended the caller's transaction, and the caller's title
        // must still be there.
        EXPECT_FALSE(conn.is_autocommit());
        EXPECT_EQ(conn.query_row<std::string>("SELECT title FROM tasks WHERE uuid = ?1", {kTask}).value(),
                  "caller");
        // Puts the title back and returns the connection to autocommit before the next case
        // begins.
        outer->rollback();
      }
      EXPECT_TRUE(conn.is_autocommit());
      // The trigger is in the connection's temp schema. It has to go before the next case creates
      // another one under the same name.
      ASSERT_TRUE(conn.execute_batch("DROP TRIGGER temp.t"));
    }
  }
  // Once nothing refuses, the same call goes through.
  record_title("\"b\"");
  EXPECT_EQ(count("sync_log"), 1);
}

TEST_F(OpLog, RecordingJoinsTheCallersTransaction) {
  {
    auto tx = sql::Transaction::begin(conn).value();
    record_title("\"b\"");
    // Still inside the transaction: recording must not commit on the caller's behalf.
    EXPECT_FALSE(conn.is_autocommit());
    // Dropped uncommitted: the operation goes with the caller's work.
  }
  EXPECT_EQ(count("sync_log"), 0);
  auto tx = sql::Transaction::begin(conn).value();
  record_title("\"c\"");
  ASSERT_TRUE(tx.commit());
  EXPECT_EQ(count("sync_log"), 1);
}

// A batch's form writes what record_local_op writes, in the caller's
// transaction only.
TEST_F(OpLog, TheBatchFormNeedsTheCallersTransactionAndWritesTheSameRows) {
  // In autocommit mode the batch form refuses before writing anything, since a later failure would
  // have no transaction to undo its first rows.
  auto outside = record_local_op_in_transaction(conn, "task", kTask, "update", "title", "\"b\"");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().display(), "invalid argument: record_local_op_in_transaction: no transaction is open");
  EXPECT_EQ(count("sync_log"), 0);
  EXPECT_EQ(count("history_log"), 0);

  // Records the same operation once by each form, so that rows 0 and 1 can be compared below.
  record_title("\"b\"");
  {
    auto tx = sql::Transaction::begin(conn).value();
    ASSERT_TRUE(record_local_op_in_transaction(conn, "task", kTask, "update", "title", "\"b\""));
    ASSERT_TRUE(tx.commit());
  }
  const auto rows = [&](const char* sql) {
    return conn.query_map(sql, {}, [](const sql::Row& r) { return r.get<std::string>(0); }).value();
  };
  // Leaves out id and timestamp, the columns that have to differ between the two rows.
  const auto logged = rows(
      "SELECT entity_type || entity_uuid || operation || field || value FROM sync_log ORDER BY id");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], logged[1]);
  // COALESCE is needed because || with a NULL operand gives NULL, which would swallow the whole
  // text of a row without a scope.
  const auto history = rows(
      "SELECT entity_type || entity_uuid || operation || field || value || origin || COALESCE(scope_uuid, '-') "
      "FROM history_log ORDER BY id");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0], history[1]);
  // Even with equal content the second operation must come strictly later, and the task carries
  // the stamp of that second one.
  const auto stamps = rows("SELECT timestamp FROM sync_log ORDER BY id");
  EXPECT_LT(stamps[0], stamps[1]);
  EXPECT_EQ(task_updated_at(), stamps[1]);
}

// The vault commands record their operations outside any transaction of
// theirs. Another program with the same file open commits between the
// clock's read and the log row: the operation waits for it and is recorded,
// rather than lost behind a change already written.
TEST_F(OpLog, ACommitOfAnotherProgramBeforeTheLogRowIsWaitedOut) {
  OtherProgram other(db.path());
  // The text picks the moment: the other program commits when this connection comes to its insert
  // into sync_log.
  other.write_when(conn, "INSERT INTO sync_log");
  auto recorded = record_local_op(conn, "task", kTask, "update", "title", R"("b")");
  // Collected before the first ASSERT, which could otherwise leave the test with the other
  // program's write still unaccounted for.
  const bool other_wrote = other.finish();
  ASSERT_TRUE(recorded) << recorded.error().display();
  EXPECT_TRUE(other_wrote);
  EXPECT_EQ(pending_ops(conn).value().size(), 1u);
}

TEST_F(OpLog, PendingOpsAndMarkingSynced) {
  for (const char* t : {"\"1\"", "\"2\"", "\"3\""}) record_title(t);
  const std::int64_t second = pending_ops(conn).value()[1].id;
  // 999 belongs to no row. Marking it is not an error and does not keep the second operation from
  // being marked.
  const std::int64_t ids[] = {second, 999};
  ASSERT_TRUE(mark_ops_synced(conn, ids));
  auto left = pending_ops(conn).value();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].value, "\"1\"");
  EXPECT_EQ(left[1].value, "\"3\"");
  EXPECT_TRUE(mark_ops_synced(conn, {}));
}

TEST_F(OpLog, MarkingSyncedIsAllOrNothing) {
  for (const char* t : {"\"1\"", "\"2\"", "\"3\""}) record_title(t);
  auto ops = pending_ops(conn).value();
  const std::vector<std::int64_t> all = {ops[0].id, ops[1].id, ops[2].id};

  // The last update fails: the earlier ones are undone.
  ASSERT_TRUE(conn.execute_batch(
      "CREATE TEMP TRIGGER t BEFORE UPDATE OF synced ON sync_log WHEN NEW.id = " + std::to_string(ops[2].id) +
      " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  auto r = mark_ops_synced(conn, all);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "sqlite: refused");
  EXPECT_EQ(pending_ops(conn).value().size(), 3u);
  EXPECT_TRUE(conn.is_autocommit());
  ASSERT_TRUE(conn.execute_batch("DROP TRIGGER temp.t"));

  // Inside a caller's transaction SQLite refuses the nested BEGIN.
  {
    // mark_ops_synced opens a transaction of its own, so it cannot be called from within one. Its
    // failure leaves the caller's transaction usable: the commit below still succeeds.
    auto tx = sql::Transaction::begin(conn).value();
    auto nested = mark_ops_synced(conn, all);
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().kind(), CoreError::Kind::Sqlite);
    ASSERT_TRUE(tx.commit());
  }
  EXPECT_EQ(pending_ops(conn).value().size(), 3u);

  ASSERT_TRUE(mark_ops_synced(conn, all));
  EXPECT_TRUE(pending_ops(conn).value().empty());
}

TEST_F(OpLog, PullCursorReadsOnlyPlainDecimals) {
  EXPECT_EQ(get_last_server_seq(conn).value(), 0);
  struct Case {
    const char* stored;
    std::int64_t read;
  };
  // One sign and then digits to the end is a number; an empty text, a lone sign, a space or a
  // letter makes the whole value 0. A number beyond the 64-bit range also reads as 0 and is not
  // clamped, while both limits themselves are accepted.
  const Case cases[] = {
      {"42", 42},  {"+42", 42}, {"-7", -7}, {"", 0},    {"-", 0},
      {"+", 0},    {"4 2", 0},  {"42a", 0}, {" 42", 0}, {"+-4", 0},
      {"12345678901234567890", 0}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_sync_state(conn, "last_server_seq", c.stored));
    EXPECT_EQ(get_last_server_seq(conn).value(), c.read) << c.stored;
  }
  for (std::int64_t seq : {std::int64_t{0}, std::int64_t{981}, std::int64_t{-3}, INT64_MAX}) {
    ASSERT_TRUE(set_last_server_seq(conn, seq));
    EXPECT_EQ(get_last_server_seq(conn).value(), seq);
  }
  // The cursor is an ordinary sync state entry stored as decimal text, so it can also be read
  // through get_sync_state.
  ASSERT_TRUE(set_last_server_seq(conn, 981));
  EXPECT_EQ(get_sync_state(conn, "last_server_seq").value(), "981");
}

TEST_F(OpLog, SyncStateAndDeviceId) {
  EXPECT_EQ(get_sync_state(conn, "sync_epoch").value(), std::nullopt);
  ASSERT_TRUE(set_sync_state(conn, "sync_epoch", "1"));
  // Setting a key again replaces its value.
  ASSERT_TRUE(set_sync_state(conn, "sync_epoch", "2"));
  EXPECT_EQ(get_sync_state(conn, "sync_epoch").value(), "2");
  ASSERT_TRUE(delete_sync_state(conn, "sync_epoch"));
  // Deleting a key that is already gone succeeds.
  ASSERT_TRUE(delete_sync_state(conn, "sync_epoch"));
  EXPECT_EQ(get_sync_state(conn, "sync_epoch").value(), std::nullopt);

  // The first call creates and stores the id; later calls must return that same one and add no
  // second row.
  const std::string id = get_or_create_device_id(conn).value();
  EXPECT_TRUE(is_canonical_uuid(id));
  EXPECT_EQ(get_or_create_device_id(conn).value(), id);
  EXPECT_EQ(conn.query_row<int>("SELECT count(*) FROM sync_state WHERE key = 'device_id'").value(), 1);
}
