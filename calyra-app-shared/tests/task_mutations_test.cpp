// The task mutations: per mutation, the exact operations (type, uuid,
// operation, field, value bytes) and history rows; the hook's answers; and
// that a failure anywhere leaves the database as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/task.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::testing {
namespace {

namespace task = calyra_core::models::task;
namespace list = calyra_core::models::list;
namespace section = calyra_core::models::section;
using calyra_core::sql::Connection;
using mutations::MutationResult;
using mutations::ResealHook;
using Rows = std::vector<LogRow>;

// The starting rows are written through the models, which log nothing, so what sync_log and
// history_log hold afterwards comes from the mutation under test. A mutation changes the row,
// offers each resulting operation to the hook, and records those the hook does not claim. The fake
// hook keeps the operations it is offered in calls and can be told to claim some or to fail at a
// given one.
class TaskMutationTest : public MutationTest {
 protected:
  // The uuids are kept next to the ids because the mutations take local ids while the recorded
  // operations name lists and sections by uuid.
  void SetUp() override {
    work = must(list::add_task_list_with_kind(conn(), "Work", std::nullopt, "list"));
    home = must(list::add_task_list_with_kind(conn(), "Home", std::nullopt, "list"));
    later = must(section::add_section(conn(), work, "Later"));
    work_uuid = must(list::get_list(conn(), work)).uuid;
    home_uuid = must(list::get_list(conn(), home)).uuid;
    later_uuid = must(section::get_section(conn(), later)).uuid;
  }

  // A task written through the model alone, so nothing is logged.
  std::int64_t add(std::string_view title, std::optional<std::int64_t> in_section = std::nullopt) {
    return must(task::add_task_with(conn(), work, title, in_section, std::nullopt));
  }
  // Also goes through the model, so a subtask never adds a row to the log by itself.
  std::int64_t sub(std::int64_t parent, std::string_view title = "sub") {
    return must(task::add_subtask(conn(), parent, title));
  }
  // Reads the row anew each time, so a call after a mutation gives the stored state and not an
  // earlier copy.
  task::Task row(std::int64_t id) { return must(task::get_task(conn(), id)); }
  std::string uuid(std::int64_t id) { return row(id).uuid; }
  // SQLite's date('now') is the UTC date, whatever the machine's time zone.
  std::string today() { return must(conn().query_row<std::string>("SELECT date('now')")); }

  // The log holds exactly `expected`, and the history mirrors it as local
  // rows scoped to `scope`.
  void expect_recorded(const Rows& expected, const std::string& scope) {
    // Compares the whole log, not just its end, so it suits a test whose log held nothing before.
    // The tests that loop over cases in one database look at the last row instead.
    EXPECT_EQ(log_rows(), expected);
    std::vector<HistoryRow> history;
    for (const LogRow& op : expected) history.push_back(HistoryRow{op, "local", scope});
    EXPECT_EQ(history_rows(), history);
  }

  std::int64_t work = 0, home = 0, later = 0;
  std::string work_uuid, home_uuid, later_uuid;
};

// The value is the stored JSON text itself, so a string needs its quotes. It is compared byte for
// byte, which makes spacing and key order part of what is tested.
LogRow update(const std::string& uuid, const char* field, std::string value) {
  return LogRow{"task", uuid, "update", field, std::move(value)};
}

// A create has no field; its value is one object whose keys stand in alphabetical order.
LogRow create(const std::string& uuid, std::string value) {
  return LogRow{"task", uuid, "create", std::nullopt, std::move(value)};
}

// --- Creating -----------------------------------------------------------------

TEST_F(TaskMutationTest, AddTaskRecordsItsFiveMembers) {
  // Takes position 1000 in the section, which puts the new task at 2000. Title and due date are
  // passed with spaces around them and must be recorded trimmed.
  add("first", later);
  const std::int64_t id = must(mutations::add_task(conn(), work, "  Buy milk ", later, " 2026-01-05 ", fake.hook()));
  expect_recorded({create(uuid(id), R"({"due_date":"2026-01-05","list_uuid":")" + work_uuid +
                                        R"(","position":2000,"section_uuid":")" + later_uuid +
                                        R"(","title":"Buy milk"})")},
                  work_uuid);
  // The row carries its operation's timestamp.
  EXPECT_EQ(row(id).updated_at, last_timestamp());
}

TEST_F(TaskMutationTest, AddTaskWithoutSectionOrDueDateRecordsNulls) {
  // A due date of blanks only counts as none. Both missing members are written as null and not
  // left out, and the first task of the empty list gets position 1000.
  const std::int64_t id = must(mutations::add_task(conn(), home, "Call mum", std::nullopt, "   ", fake.hook()));
  expect_recorded({create(uuid(id), R"({"due_date":null,"list_uuid":")" + home_uuid +
                                        R"(","position":1000,"section_uuid":null,"title":"Call mum"})")},
                  home_uuid);
}

TEST_F(TaskMutationTest, AddSubtaskNamesItsParentAndHasNoDueDate) {
  const std::int64_t parent = add("parent", later);
  // Positions are counted among the parent's subtasks: this one has 1000, so the new one gets
  // 2000. The section is taken from the parent.
  sub(parent, "older sibling");
  const std::int64_t id = must(mutations::add_subtask(conn(), parent, " step ", fake.hook()));
  expect_recorded({create(uuid(id), R"({"list_uuid":")" + work_uuid + R"(","parent_uuid":")" + uuid(parent) +
                                        R"(","position":2000,"section_uuid":")" + later_uuid +
                                        R"(","title":"step"})")},
                  work_uuid);
}

// --- Deleting -----------------------------------------------------------------

TEST_F(TaskMutationTest, DeletingATaskWithSubtasksRecordsOneDelete) {
  const std::int64_t id = add("project");
  for (int i = 0; i < 3; ++i) sub(id);
  const std::string task_uuid = uuid(id);
  must(mutations::delete_task(conn(), id, fake.hook()));
  // The three subtasks get no delete of their own in the log; the single entry for the parent
  // stands for them.
  expect_recorded({LogRow{"task", task_uuid, "delete", std::nullopt, std::nullopt}}, work_uuid);
  // The row can still be read after the delete, which only sets deleted_at.
  EXPECT_TRUE(row(id).deleted_at.has_value());
}

// --- Single-field updates -----------------------------------------------------

TEST_F(TaskMutationTest, SingleFieldUpdatesRecordTheStoredValue) {
  using Mutate = std::function<MutationResult<void>(const Connection&, std::int64_t, const ResealHook&)>;
  struct Case {
    const char* name;
    Mutate mutate;
    const char* field;
    // The expected value text, given the row as stored.
    std::function<std::string(const task::Task&)> value;
  };
  // Wraps a known text as a function that ignores the row, so that it fits the same column as the
  // archived case, whose timestamp is known only once the row is stored.
  auto fixed = [](std::string text) { return [text](const task::Task&) { return text; }; };
  // The rule is itself JSON text and is recorded as a string, so its quotes are escaped:
  // {"freq":"weekly"} becomes "{\"freq\":\"weekly\"}". Notes are the one text here that keeps its
  // outer spaces.
  const std::vector<Case> cases = {
      {"title trimmed", [](auto& c, auto id, auto& h) { return mutations::set_title(c, id, "  New title ", h); },
       "title", fixed(R"("New title")")},
      {"notes unchanged, escaped",
       [](auto& c, auto id, auto& h) { return mutations::set_notes(c, id, " say \"hi\"\n\\ ", h); }, "notes",
       fixed(R"(" say \"hi\"\n\\ ")")},
      {"due date trimmed",
       [](auto& c, auto id, auto& h) { return mutations::set_due_date(c, id, " 2026-02-01 ", h); }, "due_date",
       fixed(R"("2026-02-01")")},
      {"blank due date is null",
       [](auto& c, auto id, auto& h) { return mutations::set_due_date(c, id, "   ", h); }, "due_date",
       fixed("null")},
      {"absent due date is null",
       [](auto& c, auto id, auto& h) { return mutations::set_due_date(c, id, std::nullopt, h); }, "due_date",
       fixed("null")},
      {"rule as a JSON string",
       [](auto& c, auto id, auto& h) { return mutations::set_recurrence(c, id, R"( {"freq":"weekly"} )", h); },
       "recurrence", fixed(R"("{\"freq\":\"weekly\"}")")},
      {"cleared rule is null",
       [](auto& c, auto id, auto& h) { return mutations::set_recurrence(c, id, std::nullopt, h); }, "recurrence",
       fixed("null")},
      {"archived", [](auto& c, auto id, auto& h) { return mutations::set_archived(c, id, true, h); },
       "archived_at", [](const task::Task& t) { return "\"" + t.archived_at.value_or("?") + "\""; }},
      {"unarchived", [](auto& c, auto id, auto& h) { return mutations::set_archived(c, id, false, h); },
       "archived_at", fixed("null")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = add("task");
    sub(id);  // descendants the model changes too are never recorded
    // The log grows from case to case, so each one checks for exactly one more row and then
    // compares the last.
    const std::size_t before = log_rows().size();
    must(c.mutate(conn(), id, fake.hook()));
    const Rows rows = log_rows();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back(), update(uuid(id), c.field, c.value(row(id))));
    // The row and its operation must carry the same timestamp, so the mutation may not read the
    // clock separately for each.
    EXPECT_EQ(row(id).updated_at, last_timestamp());
  }
  // One history row for each case, so the subtasks have none there either.
  EXPECT_EQ(history_rows().size(), cases.size());
}

// --- Completion ---------------------------------------------------------------

TEST_F(TaskMutationTest, CompletionRecordsCompleteCascadeWithOrWithoutSubtasks) {
  struct Case {
    const char* name;
    bool with_subtask;
    bool completed;
    std::optional<std::string_view> date;
    std::string value;
  };
  // The operation is named complete_cascade even for a task without subtasks. A missing date means
  // today, and reopening ignores a date that is passed: the first reopened case gives one and
  // still expects null.
  const std::vector<Case> cases = {
      {"alone, dated", false, true, "2026-03-01", R"({"completed":true,"completed_at":"2026-03-01"})"},
      {"with subtasks, dated", true, true, "2026-03-01", R"({"completed":true,"completed_at":"2026-03-01"})"},
      {"alone, today", false, true, std::nullopt, R"({"completed":true,"completed_at":")" + today() + "\"}"},
      {"with subtasks, today", true, true, std::nullopt,
       R"({"completed":true,"completed_at":")" + today() + "\"}"},
      {"reopened alone", false, false, "2026-03-01", R"({"completed":false,"completed_at":null})"},
      {"reopened with subtasks", true, false, std::nullopt, R"({"completed":false,"completed_at":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = add("task");
    const std::int64_t child = c.with_subtask ? sub(id) : 0;
    // A task to be reopened is first completed through the model, subtasks included, so the log
    // holds nothing of it.
    if (!c.completed) must(task::set_completed_cascade(conn(), id, true, "2026-01-01", kOpTime));
    const std::size_t before = log_rows().size();
    must(mutations::set_completed(conn(), id, c.completed, c.date, fake.hook()));
    const Rows rows = log_rows();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back(), update(uuid(id), "complete_cascade", c.value));
    if (c.with_subtask) {
      EXPECT_EQ(row(child).completed, c.completed);  // the cascade ran
    }
  }
}

TEST_F(TaskMutationTest, CompleteRecurringRecordsTheUpdateThenTheNextOccurrence) {
  // Notes, rule and section are all set so that the create below can show each of them being
  // carried over to the next occurrence.
  const std::int64_t id = add("Water plants", later);
  must(task::set_task_notes(conn(), id, "on the balcony", kOpTime));
  must(task::set_recurrence(conn(), id, R"({"freq":"weekly"})", kOpTime));
  const std::int64_t next = must(mutations::complete_recurring(conn(), id, " 2026-01-08 ", "2026-01-01", fake.hook()));
  // The old task's update comes before the new task's create. The completed task still holds
  // position 1000, so the next occurrence gets 2000, and the due date passed with spaces is
  // trimmed.
  expect_recorded({update(uuid(id), "complete_recurring", R"({"completed_at":"2026-01-01"})"),
                   create(uuid(next), R"({"due_date":"2026-01-08","list_uuid":")" + work_uuid +
                                          R"(","notes":"on the balcony","parent_uuid":null,"position":2000,)"
                                          R"("recurrence":"{\"freq\":\"weekly\"}","section_uuid":")" +
                                          later_uuid + R"(","title":"Water plants"})")},
                  work_uuid);
}

TEST_F(TaskMutationTest, ARecurringSubtaskNamesItsParent) {
  const std::int64_t parent = add("chores");
  const std::int64_t id = sub(parent, "bins");
  must(task::set_recurrence(conn(), id, "{}", kOpTime));
  // No completion date is given, so today's is recorded.
  const std::int64_t next = must(mutations::complete_recurring(conn(), id, "2026-01-08", std::nullopt, fake.hook()));
  const Rows rows = log_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], update(uuid(id), "complete_recurring", R"({"completed_at":")" + today() + "\"}"));
  // The next occurrence stays under the same parent, right after the completed subtask at 1000.
  // Notes that were never set are recorded as an empty string, while the absent section is null.
  EXPECT_EQ(rows[1], create(uuid(next), R"({"due_date":"2026-01-08","list_uuid":")" + work_uuid +
                                            R"(","notes":"","parent_uuid":")" + uuid(parent) +
                                            R"(","position":2000,"recurrence":"{}","section_uuid":null,)"
                                            R"("title":"bins"})"));
}

TEST_F(TaskMutationTest, AHandledCompletionStillRecordsTheNextOccurrence) {
  const std::int64_t id = add("weekly");
  must(task::set_recurrence(conn(), id, "{}", kOpTime));
  // The hook claims operations by uuid. Only the completed task is named, and the next occurrence
  // has a uuid of its own.
  fake.handled = {uuid(id)};
  const std::int64_t next = must(mutations::complete_recurring(conn(), id, "2026-01-08", std::nullopt, fake.hook()));
  // Both operations were offered to the hook, so claiming the first does not end the recording; it
  // only keeps that one out of the log.
  EXPECT_EQ(fake.calls.size(), 2u);
  const Rows rows = log_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].entity_uuid, uuid(next));
  EXPECT_EQ(rows[0].operation, "create");
}

// --- Moves ----------------------------------------------------------------------

TEST_F(TaskMutationTest, MovesRecordTheirObjectValues) {
  const std::int64_t parent = add("parent", later);
  const std::int64_t id = add("moved");
  sub(id);

  // For these two moves the caller gives the position and it is recorded as passed. The section
  // moves below work theirs out from the tasks already there.
  must(mutations::move_task_into(conn(), id, parent, 5000, fake.hook()));
  must(mutations::move_task_into(conn(), id, std::nullopt, 7000, fake.hook()));
  must(mutations::set_task_section(conn(), id, later, fake.hook()));
  must(mutations::set_task_section(conn(), id, std::nullopt, fake.hook()));
  const std::string moved = uuid(id);
  // The third value is 8000 because the task stands at 7000 in the section it is moved to. The
  // fourth is 1000 because no other top-level task of the list is without a section.
  const Rows in_work = {
      update(moved, "move_into", R"({"parent_uuid":")" + uuid(parent) + R"(","position":5000})"),
      update(moved, "move_into", R"({"parent_uuid":null,"position":7000})"),
      // The task sits in that section already (it took its parent's), so it
      // goes after itself.
      update(moved, "section_move", R"({"position":8000,"section_uuid":")" + later_uuid + "\"}"),
      update(moved, "section_move", R"({"position":1000,"section_uuid":null})"),
  };
  expect_recorded(in_work, work_uuid);

  // Takes position 1000 in the other list, so the moved task must arrive at 2000.
  must(task::add_task_with(conn(), home, "already there", std::nullopt, std::nullopt));
  must(mutations::move_task(conn(), id, home, fake.hook()));
  Rows all = in_work;
  all.push_back(update(moved, "move", R"({"list_uuid":")" + home_uuid + R"(","position":2000})"));
  // Checks the log alone, because the history rows no longer share one scope: the earlier ones
  // belong to the old list.
  EXPECT_EQ(log_rows(), all);  // the subtask moved along unrecorded
  // A move between lists is filed under the list the task goes to.
  EXPECT_EQ(history_rows().back().scope_uuid, home_uuid);
}

// --- Reordering -----------------------------------------------------------------

class TaskReorderTest : public TaskMutationTest {
 protected:
  // The five tasks get positions 1000 to 5000 in order of creation.
  void SetUp() override {
    TaskMutationTest::SetUp();
    for (int i = 0; i < 5; ++i) ids.push_back(add("t" + std::to_string(i)));
    // Not siblings of the five: another section, a subtask, a deleted task.
    add("elsewhere", later);
    sub(ids[0]);
    // The argument is created first and then deleted, so the list holds a deleted row that would
    // otherwise count as a sibling of the five.
    must(task::delete_task(conn(), add("gone"), kOpTime));
  }

  // The five siblings' (uuid, position) in the order in which the database
  // returns them for the siblings' selection, which asks for no order: the
  // recording must follow it (the plan, not the positions, decides it).
  Rows expected_positions() {
    // Section and parent are compared with IS because both are bound as NULL here, and "= NULL"
    // would match no row.
    return must(conn().query_map(
        "SELECT uuid, position FROM tasks WHERE list_id = ?1 AND section_id IS ?2 AND parent_id IS ?3 "
        "AND deleted_at IS NULL",
        {work, std::nullopt, std::nullopt}, [](const calyra_core::sql::Row& r) {
          // A position is recorded as a bare JSON number, so its text has no quotes.
          return update(r.get<std::string>(0), "position", std::to_string(r.get<std::int64_t>(1)));
        }));
  }

  std::vector<std::int64_t> ids;
};

TEST_F(TaskReorderTest, RecordsEveryLiveSiblingsPosition) {
  // With true the task lands before the target: the order becomes t4, t0, t1, t2, t3, numbered
  // anew from 1000 to 5000.
  must(mutations::reorder_task(conn(), ids[4], ids[0], true, fake.hook()));
  const Rows expected = expected_positions();
  ASSERT_EQ(expected.size(), 5u);
  expect_recorded(expected, work_uuid);
  EXPECT_EQ(log_rows().size(), 5u);
  // The moved task is first, the others follow in their old order.
  EXPECT_EQ(row(ids[4]).position, 1000);
  EXPECT_EQ(row(ids[0]).position, 2000);
  EXPECT_EQ(row(ids[3]).position, 5000);
}

TEST_F(TaskReorderTest, OntoItselfStillRecordsEverySibling) {
  // The order does not change and every position keeps its value, yet all five are recorded: the
  // mutation does not skip rows that stayed the same.
  must(mutations::reorder_task(conn(), ids[2], ids[2], false, fake.hook()));
  const Rows expected = expected_positions();
  EXPECT_EQ(log_rows(), expected);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(row(ids[i]).position, 1000 * static_cast<int>(i + 1));
}

TEST_F(TaskReorderTest, AHandledSiblingIsSkippedAndTheOthersRecorded) {
  // The claimed sibling is neither the task that moves nor the target, so its entry comes from the
  // renumbering alone.
  fake.handled = {uuid(ids[1])};
  // With false the task lands after the target, so the order becomes t1, t2, t3, t4, t0.
  must(mutations::reorder_task(conn(), ids[0], ids[4], false, fake.hook()));
  Rows expected = expected_positions();
  // The hook sees all five, the claimed one with its new position too; only the log leaves that
  // one out.
  EXPECT_EQ(fake.calls, expected);
  std::erase_if(expected, [&](const LogRow& r) { return r.entity_uuid == uuid(ids[1]); });
  EXPECT_EQ(log_rows(), expected);
  EXPECT_EQ(log_rows().size(), 4u);
}

TEST_F(TaskReorderTest, AHookFailureAtTheThirdSiblingUndoesTheWholeReorder) {
  const std::string before = snapshot();
  // Counts from zero, so two siblings have already passed the hook when it fails. Their entries
  // and all new positions must be gone again, which takes one transaction around the whole
  // reorder.
  fake.fail_at = 2;
  EXPECT_EQ(error_of(mutations::reorder_task(conn(), ids[4], ids[0], true, fake.hook())),
            "vault 'Private' is locked");
  EXPECT_EQ(snapshot(), before);
}

// --- Failures -------------------------------------------------------------------

TEST_F(TaskMutationTest, AModelErrorRecordsNothing) {
  const std::int64_t parent = add("parent");
  const std::int64_t child = sub(parent);
  const std::int64_t plain = add("plain");
  // The two rows in the other list serve the cases where a valid id belongs to the wrong list.
  const std::int64_t other_list = must(task::add_task_with(conn(), home, "other", std::nullopt, std::nullopt));
  const std::int64_t home_section = must(section::add_section(conn(), home, "Home section"));
  struct Case {
    const char* name;
    std::function<std::string(const ResealHook&)> run;
    std::string error;
  };
  // The two missing tasks fail with the same SQLite error, since each mutation has to read a row
  // that is not there. A missing list is caught by the foreign key instead, so that case needs
  // foreign keys switched on for the connection.
  const std::vector<Case> cases = {
      {"cycle", [&](auto& h) { return error_of(mutations::move_task_into(conn(), parent, child, 1, h)); },
       "invalid argument: move_task_into: would create a cycle"},
      {"no rule", [&](auto& h) { return error_of(mutations::complete_recurring(conn(), plain, "2026-01-08", {}, h)); },
       "invalid argument: complete_recurring: task has no recurrence rule"},
      {"other list", [&](auto& h) { return error_of(mutations::reorder_task(conn(), plain, other_list, true, h)); },
       "invalid argument: reorder_task: tasks are in different lists"},
      {"section of another list",
       [&](auto& h) { return error_of(mutations::add_task(conn(), work, "x", home_section, {}, h)); },
       "invalid argument: add_task_with: section belongs to a different list"},
      {"no such task (read-back)", [&](auto& h) { return error_of(mutations::set_title(conn(), 999, "x", h)); },
       "sqlite: Query returned no rows"},
      {"no such task (delete)", [&](auto& h) { return error_of(mutations::delete_task(conn(), 999, h)); },
       "sqlite: Query returned no rows"},
      {"no such list", [&](auto& h) { return error_of(mutations::move_task(conn(), plain, 999, h)); },
       "sqlite: FOREIGN KEY constraint failed"},
  };
  // Taken once for all cases, which works because every case must leave the database exactly like
  // this.
  const std::string before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(fake.hook()), c.error);
    EXPECT_EQ(snapshot(), before);
  }
  // The model's error ends the mutation before the hook is asked about anything.
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(TaskMutationTest, AFailingHookOrLogLeavesTheDatabaseAsItWas) {
  const std::int64_t id = add("Water plants");
  must(task::set_recurrence(conn(), id, "{}", kOpTime));
  struct Case {
    const char* name;
    const char* setup;  // a trigger that makes the recording fail
    std::optional<std::size_t> hook_fails_at;
    std::string error;
  };
  // The cases fail at successive points of one mutation that records two operations. When the
  // second operation is refused, the completion's own entry has already been accepted, so undoing
  // only the failing step would leave half of the work behind.
  const std::vector<Case> cases = {
      {"hook fails at the first operation", "", 0, "vault 'Private' is locked"},
      {"hook fails at the create of the next occurrence", "", 1, "vault 'Private' is locked"},
      {"log insert refused for the create",
       "CREATE TRIGGER refuse BEFORE INSERT ON sync_log WHEN NEW.operation = 'create' "
       "BEGIN SELECT RAISE(ABORT, 'log refused'); END;",
       std::nullopt, "sqlite: log refused"},
      {"history row refused",
       "CREATE TRIGGER refuse BEFORE INSERT ON history_log BEGIN SELECT RAISE(ABORT, 'history refused'); END;",
       std::nullopt, "invalid argument: history refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty text runs no statement, so the hook cases go without a trigger.
    must(conn().execute_batch(c.setup));
    const std::string before = snapshot();
    // All cases share one fake, so its calls and its failure point are set anew each time; a case
    // without a hook failure clears the earlier one.
    fake.calls.clear();
    fake.fail_at = c.hook_fails_at;
    EXPECT_EQ(error_of(mutations::complete_recurring(conn(), id, "2026-01-08", std::nullopt, fake.hook())), c.error);
    EXPECT_EQ(snapshot(), before);
    // IF EXISTS because the hook cases never made the trigger. The later cases reuse the name, so
    // it has to be gone before the next one starts.
    must(conn().execute_batch("DROP TRIGGER IF EXISTS refuse"));
  }
  // The same task served every case, so after four failed completions it must still be open.
  EXPECT_FALSE(row(id).completed);
}

TEST_F(TaskMutationTest, AFailingHookOnACreateLeavesNoTask) {
  const std::string before = snapshot();
  // The hook runs after the row is inserted, so its refusal has to take the new task away again.
  fake.fail_at = 0;
  EXPECT_EQ(error_of(mutations::add_task(conn(), work, "x", std::nullopt, std::nullopt, fake.hook())),
            "vault 'Private' is locked");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(TaskMutationTest, AHandledCreateWritesTheTaskButNoLogEntry) {
  fake.handle_all = true;
  // A claimed operation does not undo the change: the task is there with its title, and the hook
  // was offered the create once. The history stays empty along with the log, so claiming keeps an
  // operation out of both.
  const std::int64_t id = must(mutations::add_task(conn(), work, "sealed", std::nullopt, std::nullopt, fake.hook()));
  EXPECT_EQ(row(id).title, "sealed");
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].operation, "create");
  EXPECT_TRUE(log_rows().empty());
  EXPECT_TRUE(history_rows().empty());
}

TEST_F(TaskMutationTest, TheRealHookIsTheDefault) {
  const std::int64_t id = add("task");
  // Called without a hook, so the default argument is used; for an ordinary task it claims nothing
  // and the update is logged as usual.
  must(mutations::set_title(conn(), id, "renamed"));
  EXPECT_EQ(log_rows(), (Rows{update(uuid(id), "title", R"("renamed")")}));
}

}  // namespace
}  // namespace calyra_app_shared::testing
