// The mutation frame: value texts, the hook seam, the one transaction around
// a mutation, and the error's display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calyra_app_shared/mutations/error.h"
#include "calyra_app_shared/mutations/frame.h"
#include "calyra_app_shared/vaults/reseal_hook.h"
#include "calyra_core/sync/sync_state.h"
#include "support/mutation_db.h"
#include "support/other_program.h"

namespace calyra_app_shared::testing {
namespace {

using mutations::EntityType;
using mutations::MutationError;
using mutations::MutationResult;
using nlohmann::json;

// The tests call the recording functions directly with the fake hook and compare what reached the
// log with what reached the hook. The fake can claim an operation by uuid (handled) or fail at a
// chosen call (fail_at).
class FrameTest : public MutationTest {
 protected:
  // Three sibling rows the position recorder can read.
  void add_siblings() {
    // Insertion order (s1, s2, s3), position order (s2, s3, s1) and descending uuid order all
    // differ, so a test can tell which order was used. The recorder takes a query, so this plain
    // table is enough.
    must(conn().execute_batch(
        "CREATE TABLE siblings (uuid TEXT, position INTEGER);"
        "INSERT INTO siblings VALUES ('s1', 3000), ('s2', 1000), ('s3', 2000);"));
  }
  // A table name cannot be a bound parameter, so it is joined into the text. Pass literals only.
  std::int64_t count(std::string_view table) {
    return must(conn().query_row<std::int64_t>("SELECT count(*) FROM " + std::string(table)));
  }
};

TEST_F(FrameTest, UpdateValuesAreWrittenAsCompactJson) {
  struct Case {
    const char* name;
    json value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"plain text", "Buy milk", R"("Buy milk")"},
      {"quote and backslash", "say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"named controls", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls in lower-case hex", std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"solidus and non-ASCII unescaped", "a/b \xC3\xA9 \xE2\x9C\x93", "\"a/b \xC3\xA9 \xE2\x9C\x93\""},
      {"negative integer", -42, "-42"},
      {"large integer", std::int64_t{9007199254740993}, "9007199254740993"},
      {"flag", false, "false"},
      {"absent optional is the text null", mutations::nullable(std::nullopt), "null"},
      {"present optional", mutations::nullable(std::string("2026-01-05")), R"("2026-01-05")"},
      {"members in byte order, whatever the insertion order",
       json{{"title", "t"}, {"section_uuid", nullptr}, {"position", 1000}, {"list_uuid", "l"}, {"due_date", "d"}},
       R"({"due_date":"d","list_uuid":"l","position":1000,"section_uuid":null,"title":"t"})"},
      {"upper case and underscore sort by byte", json{{"a", 1}, {"_b", 2}, {"Z", 3}}, R"({"Z":3,"_b":2,"a":1})"},
      {"one-member object", json{{"completed_at", nullptr}}, R"({"completed_at":null})"},
      {"JSON text travels as a string", R"({"freq":"weekly"})", R"("{\"freq\":\"weekly\"}")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is not emptied between cases. A uuid of its own for each case makes sure that
    // rows.back() is the entry just written and not one left from before.
    const std::string uuid = std::string("uuid of ") + c.name;
    must(mutations::record_update_op(conn(), EntityType::Task, uuid, "title", c.value, fake.hook()));
    // The check for an empty log must come before back(), which is undefined on an empty vector.
    const auto rows = log_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), (LogRow{"task", uuid, "update", "title", c.text}));
  }
}

TEST_F(FrameTest, CreatesHaveNoFieldAndOnlyDeletesHaveNoValue) {
  must(mutations::record_create_op(conn(), EntityType::Section, "s-1", json{{"name", "Later"}}, fake.hook()));
  // A null value is recorded as the text "null", which says that the field was cleared. The delete
  // below records no value at all, and the two must stay distinguishable in the log.
  must(mutations::record_update_op(conn(), EntityType::List, "l-1", "parent_uuid", nullptr, fake.hook()));
  must(mutations::record_delete_op(conn(), EntityType::NotePage, "p-1", fake.hook()));
  const std::vector<LogRow> expected = {
      {"section", "s-1", "create", std::nullopt, R"({"name":"Later"})"},
      {"list", "l-1", "update", "parent_uuid", "null"},
      {"note_page", "p-1", "delete", std::nullopt, std::nullopt},
  };
  EXPECT_EQ(log_rows(), expected);
  // The hook saw exactly the five values that were recorded, in order.
  EXPECT_EQ(fake.calls, expected);
}

TEST_F(FrameTest, AHandledOperationSkipsItsOwnLogEntryOnly) {
  add_siblings();
  // The hook answers "handled" for s2 alone. It is still asked about all three rows, but only s1
  // and s3 get a log entry, so one claimed row must not end the loop over its siblings.
  fake.handled = {"s2"};
  must(mutations::record_sibling_positions(conn(), EntityType::Task, "SELECT uuid, position FROM siblings", {},
                                           fake.hook()));
  EXPECT_EQ(fake.calls.size(), 3u);
  EXPECT_EQ(log_rows(), (std::vector<LogRow>{{"task", "s1", "update", "position", "3000"},
                                             {"task", "s3", "update", "position", "2000"}}));
}

TEST_F(FrameTest, SiblingPositionsAreRecordedInTheOrderTheQueryGives) {
  add_siblings();
  // The bound value 1500 drops s2 (1000) and keeps s3 (2000) and s1 (3000). Descending uuid order
  // then puts s3 first, the reverse of how the two were inserted, so the recorder cannot have used
  // table order.
  must(mutations::record_sibling_positions(conn(), EntityType::Section,
                                           "SELECT uuid, position FROM siblings WHERE position > ?1 "
                                           "ORDER BY uuid DESC",
                                           {1500}, fake.hook()));
  EXPECT_EQ(log_rows(), (std::vector<LogRow>{{"section", "s3", "update", "position", "2000"},
                                             {"section", "s1", "update", "position", "3000"}}));
}

TEST_F(FrameTest, ASiblingQueryFailureShowsTheDatabaseMessageAlone) {
  auto r = mutations::record_sibling_positions(conn(), EntityType::Task, "SELECT uuid, position FROM nowhere", {},
                                               fake.hook());
  EXPECT_EQ(error_of(r), "no such table: nowhere");
  // A failure of the database itself is not offered as a core error, and its text has no "sqlite:
  // " prefix, unlike the missing row in the display test below. Callers that look at core_error()
  // must expect null here.
  EXPECT_EQ(r.error().core_error(), nullptr);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(FrameTest, AHookErrorPassesThroughUnchangedAndRecordsNothing) {
  // Calls are counted from 0, so the very first hook call fails. The error arrives as a hook error
  // with its text unchanged, and no log entry is written for the operation.
  fake.fail_at = 0;
  auto r = mutations::record_update_op(conn(), EntityType::Task, "t-1", "title", "x", fake.hook());
  EXPECT_EQ(error_of(r), "vault 'Private' is locked");
  ASSERT_NE(r.error().hook_error(), nullptr);
  EXPECT_TRUE(log_rows().empty());
}

TEST_F(FrameTest, AnErrorRollsBackEverythingTheMutationDid) {
  add_siblings();
  const std::string before = snapshot();
  // With fail_at 2 the third sibling fails, when two log entries and the position change of all
  // rows are already written. The rollback thus has real work to undo.
  fake.fail_at = 2;
  auto r = mutations::in_transaction(conn(), [&]() -> MutationResult<void> {
    must(conn().execute("UPDATE siblings SET position = position + 1"));
    return mutations::record_sibling_positions(conn(), EntityType::Task, "SELECT uuid, position FROM siblings", {},
                                               fake.hook());
  });
  EXPECT_EQ(error_of(r), "vault 'Private' is locked");
  EXPECT_EQ(fake.calls.size(), 3u);  // two were recorded before the third failed
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(conn().is_autocommit());
}

TEST_F(FrameTest, InsideACallersTransactionOnlyTheMutationRollsBack) {
  add_siblings();
  // The caller's transaction is already open, so in_transaction cannot begin another, as SQLite
  // does not nest them. It has to undo its own part and leave the outer one usable.
  auto tx = calyra_core::sql::Transaction::begin(conn());
  ASSERT_TRUE(tx);
  must(conn().execute("INSERT INTO siblings VALUES ('kept', 9000)"));
  fake.fail_at = 0;
  auto r = mutations::in_transaction(conn(), [&]() -> MutationResult<void> {
    must(conn().execute("DELETE FROM siblings"));
    return mutations::record_delete_op(conn(), EntityType::Task, "t-1", fake.hook());
  });
  EXPECT_FALSE(r);
  EXPECT_FALSE(conn().is_autocommit());
  must(tx->commit());
  // Three siblings plus 'kept' make 4: the mutation's DELETE was undone, while the row the caller
  // inserted before it survived and was committed.
  EXPECT_EQ(count("siblings"), 4);
  EXPECT_EQ(count("sync_log"), 0);
}

TEST_F(FrameTest, ASuccessfulMutationCommitsItsWriteWithItsLogAndHistory) {
  add_siblings();
  auto r = mutations::in_transaction(conn(), [&]() -> MutationResult<int> {
    must(conn().execute("UPDATE siblings SET position = 0 WHERE uuid = 's1'"));
    // The recorder returns no value but the mutation returns an int, so its error has to be passed
    // on by hand. Returning it is what makes in_transaction roll back.
    if (auto done = mutations::record_update_op(conn(), EntityType::Task, "s1", "position", 0, fake.hook()); !done) {
      return std::unexpected(done.error());
    }
    return 7;
  });
  // On an error value_or gives 0, so the check for 7 covers both success and the value passing
  // through the frame.
  EXPECT_EQ(r.value_or(0), 7);
  EXPECT_TRUE(conn().is_autocommit());
  EXPECT_EQ(count("sync_log"), 1);
  EXPECT_EQ(count("history_log"), 1);
  EXPECT_EQ(must(conn().query_row<std::int64_t>("SELECT position FROM siblings WHERE uuid = 's1'")), 0);
}

// A second window of the program, with the same database file open, commits
// an edit while a mutation is between the look at its row (a delete reads
// the row first) and its write. The mutation waits for it instead of failing
// with "database is locked".
TEST_F(FrameTest, AnEditOfAnotherProgramBetweenTheLookAndTheWriteIsWaitedOut) {
  add_siblings();
  // A second program can only open a database that is a file, so the path is taken from the open
  // connection.
  calyra_core::testing::OtherProgram other(sqlite3_db_filename(conn().handle(), "main"));
  // The other write is tied to the text of the DELETE, which places it after the SELECT. Changing
  // the wording of that statement means changing this one too.
  other.write_when(conn(), "DELETE FROM siblings");
  auto r = mutations::in_transaction(conn(), [&]() -> MutationResult<void> {
    must(conn().query_row<std::int64_t>("SELECT position FROM siblings WHERE uuid = 's1'"));
    if (auto gone = conn().execute("DELETE FROM siblings WHERE uuid = 's1'"); !gone) {
      return std::unexpected(MutationError(gone.error()));
    }
    return mutations::record_delete_op(conn(), EntityType::Task, "s1", fake.hook());
  });
  // Finished before the ASSERT, which may leave the test early.
  const bool other_wrote = other.finish();
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_TRUE(other_wrote);
  EXPECT_EQ(count("siblings"), 2);
  EXPECT_EQ(count("sync_log"), 1);
  // Shows that the other program's edit was really committed, so the mutation succeeded alongside
  // it and did not overwrite it.
  EXPECT_EQ(must(calyra_core::sync::get_sync_state(conn(), calyra_core::testing::OtherProgram::kKey)), "1");
}

TEST_F(FrameTest, TheDefaultHookAnswersNotHandled) {
  auto answer = vaults::vault_reseal_hook(conn(), "task", "t-1", "update", "title", R"("x")");
  ASSERT_TRUE(answer);
  // The first check asks whether the hook ran without error, this one for its answer: false, so
  // the frame writes the log entry itself. The call below passes no hook and so goes through the
  // default one.
  EXPECT_FALSE(*answer);
  must(mutations::record_update_op(conn(), EntityType::Task, "t-1", "title", "x"));
  EXPECT_EQ(log_rows(), (std::vector<LogRow>{{"task", "t-1", "update", "title", R"("x")"}}));
}

TEST_F(FrameTest, TheErrorDisplaysTheHeldErrorUnchanged) {
  using calyra_core::CoreError;
  struct Case {
    const char* name;
    MutationError error;
    std::string display;
  };
  // A missing row keeps the "sqlite: " prefix of the core error, while an error wrapped by
  // database() shows the bare message. Both kinds come from the database layer, so the way of
  // wrapping decides the text.
  const std::vector<Case> cases = {
      {"model rule", CoreError::invalid_arg("move_task_into: would create a cycle"),
       "invalid argument: move_task_into: would create a cycle"},
      {"missing row", CoreError::no_rows(), "sqlite: Query returned no rows"},
      {"database itself", MutationError::database(CoreError::sqlite(1, "no such table: x")), "no such table: x"},
      {"vault hook", vaults::ResealError("vault 'Home' is locked"), "vault 'Home' is locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.display(), c.display);
  }
}

}  // namespace
}  // namespace calyra_app_shared::testing
