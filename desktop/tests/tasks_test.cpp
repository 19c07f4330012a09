/*
 * Runs the list, section and task commands against an open SQL database and compares their
 * answers, error texts and stored rows. The fixture opens the user database before a test body
 * starts, and its helpers build lists and tasks through the same commands the tests examine.
 * Direct SQL is kept for what those helpers do not offer: row counts, a task's list id, a chosen
 * creation time. Tests of refusals read the row and sync_log counts just before the call and
 * compare them just after it, so set-up writes must come first. Case tables hold lambdas, which
 * run in the loop below the table and not while it is built.
 */
#include "app_lib/commands/tasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "support/app_fixture.h"

namespace app_lib::commands {
namespace {

using testing::error_of;
using testing::ok;

using calyra_core::sql::Connection;

// Keeps the order of the answer and any duplicates, so comparing the result with a vector checks
// sorting as well as content.
std::vector<std::string> titles(const std::vector<TaskDto>& tasks) {
  std::vector<std::string> out;
  for (const TaskDto& t : tasks) out.push_back(t.title);
  return out;
}

// Fixture for the tests that need a database. The helpers that unwrap with ok() are for calls
// expected to succeed; a call that should be refused goes through error_of() in the test itself.
class TasksTest : public testing::AppTest {
 protected:
  // Opening here, before the test body, is what separates this fixture from TasksWithoutDatabase,
  // which derives from the same base and leaves the database closed.
  void SetUp() override { open_user_database(); }

  // An omitted kind is passed on as nullopt rather than as "list", so the default is chosen by the
  // command and not by this helper.
  std::int64_t new_list(const std::string& name, std::optional<std::string> kind = std::nullopt) {
    return ok(add_task_list(state(), name, std::move(kind)));
  }
  // Leaving out the section gives a sectionless task, and leaving out the due date gives a task
  // without one; both reach the command as nullopt.
  std::int64_t new_task(std::int64_t list, const std::string& title, std::optional<std::int64_t> section = {},
                        std::optional<std::string> due = {}) {
    return ok(add_task(state(), list, title, section, std::move(due)));
  }
  // There is no read by id here, so the task's list is looked up first and its tasks are searched.
  // The variant with archived tasks is used so that an archived task is found too.
  TaskDto task_row(std::int64_t id) {
    for (const TaskDto& t : ok(list_tasks_with_archived(state(), list_of(id))))
      if (t.id == id) return t;
    // ADD_FAILURE marks the test as failed but lets it run on, which is why a default record has
    // to be returned afterwards.
    ADD_FAILURE() << "no task " << id;
    return {};
  }
  // Reads the table directly, so it depends on the row existing but not on what the listing
  // commands show.
  std::int64_t list_of(std::int64_t task) {
    return query_int("SELECT list_id FROM tasks WHERE id = " + std::to_string(task));
  }
  // ASSERT_TRUE returns from the lambda alone, so a failed statement marks the test as failed
  // while the caller carries on.
  void exec(const std::string& sql) {
    with_conn([&](const Connection& conn) { ASSERT_TRUE(conn.execute_batch(sql)) << sql; });
  }
  // Compared before and after a refused command: an equal count shows that no sync entry was left
  // behind for a change that did not happen.
  std::int64_t log_size() { return query_int("SELECT COUNT(*) FROM sync_log"); }
};

// Has no SetUp of its own, so the commands meet a state in which no user database has been opened.
class TasksWithoutDatabase : public testing::AppTest {};

TEST_F(TasksWithoutDatabase, EveryCommandAnswersNoDatabaseOpen) {
  AppState& s = state();
  // The ids and texts are placeholders. With no database open the same answer is expected whatever
  // the arguments are, even for ranges such as "a" to "b".
  const std::vector<std::pair<const char*, std::function<std::string()>>> calls = {
      {"list_lists", [&] { return error_of(list_lists(s)); }},
      {"list_tasks", [&] { return error_of(list_tasks(s, 1)); }},
      {"list_tasks_with_archived", [&] { return error_of(list_tasks_with_archived(s, 1)); }},
      {"list_sections", [&] { return error_of(list_sections(s, 1)); }},
      {"task_counts", [&] { return error_of(task_counts(s)); }},
      {"due_task_counts", [&] { return error_of(due_task_counts(s, "2026-01-01")); }},
      {"open_task_counts", [&] { return error_of(open_task_counts(s)); }},
      {"list_tasks_due_in_range", [&] { return error_of(list_tasks_due_in_range(s, "a", "b")); }},
      {"list_tasks_created_in_range", [&] { return error_of(list_tasks_created_in_range(s, "a", "b")); }},
      {"list_tasks_completed_in_range", [&] { return error_of(list_tasks_completed_in_range(s, "a", "b")); }},
      {"add_task_list", [&] { return error_of(add_task_list(s, "x", std::nullopt)); }},
      {"rename_task_list", [&] { return error_of(rename_task_list(s, 1, "x")); }},
      {"delete_task_list", [&] { return error_of(delete_task_list(s, 1)); }},
      {"move_list_into", [&] { return error_of(move_list_into(s, 1, 2)); }},
      {"reorder_list", [&] { return error_of(reorder_list(s, 1, 2, true)); }},
      {"add_section", [&] { return error_of(add_section(s, 1, "x")); }},
      {"rename_section", [&] { return error_of(rename_section(s, 1, "x")); }},
      {"delete_section", [&] { return error_of(delete_section(s, 1)); }},
      {"set_section_archived", [&] { return error_of(set_section_archived(s, 1, true)); }},
      {"reorder_section", [&] { return error_of(reorder_section(s, 1, 2, false)); }},
      {"add_task", [&] { return error_of(add_task(s, 1, "x", std::nullopt, std::nullopt)); }},
      {"add_subtask", [&] { return error_of(add_subtask(s, 1, "x")); }},
      {"delete_task", [&] { return error_of(delete_task(s, 1)); }},
      {"set_title", [&] { return error_of(set_title(s, 1, "x")); }},
      {"set_notes", [&] { return error_of(set_notes(s, 1, "x")); }},
      {"set_due_date", [&] { return error_of(set_due_date(s, 1, std::nullopt)); }},
      {"set_recurrence", [&] { return error_of(set_recurrence(s, 1, std::nullopt)); }},
      {"set_completed", [&] { return error_of(set_completed(s, 1, true, "2026-01-01")); }},
      {"complete_recurring", [&] { return error_of(complete_recurring(s, 1, "2026-01-02", "2026-01-01")); }},
      {"set_archived", [&] { return error_of(set_archived(s, 1, true)); }},
      {"move_task", [&] { return error_of(move_task(s, 1, 2)); }},
      {"move_task_into", [&] { return error_of(move_task_into(s, 1, std::nullopt, 0)); }},
      {"set_task_section", [&] { return error_of(set_task_section(s, 1, std::nullopt)); }},
      {"reorder_task", [&] { return error_of(reorder_task(s, 1, 2, true)); }},
  };
  // Catches a row dropped from the table by accident. A new command needs its own row and a higher
  // number here, since nothing ties the table to the header.
  EXPECT_EQ(calls.size(), 34u);
  // The name is printed on a mismatch; without it a failure would show just the differing text and
  // not which command gave it.
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), "no database open") << name;
}

TEST_F(TasksTest, AddTaskListDefaultsToAListAtTheTopLevelAndRefusesOtherKinds) {
  // A nested list has to exist for the top-level filter below to matter: Garden ends up inside
  // Home and must not be taken for the last top-level list.
  const std::int64_t group = new_list("Home", "group");
  const std::int64_t child = new_list("Garden");
  ASSERT_TRUE(move_list_into(state(), child, group));
  struct Case {
    const char* name;
    std::optional<std::string> kind;
    std::string answer;  // "ok" or the error text
    // Left empty for refused kinds, where the loop moves on before it is compared.
    std::string stored_kind;
  };
  // An empty kind is not the same as an absent one: nullopt becomes "list", while "" is refused as
  // unknown. Matching is case-sensitive, so "List" is refused although "list" is accepted.
  const std::vector<Case> cases = {
      {"absent kind", std::nullopt, "ok", "list"},
      {"group", "group", "ok", "group"},
      {"list", "list", "ok", "list"},
      {"kind in another case", "List",
       "invalid argument: add_task_list_with_kind: unknown kind 'List'", ""},
      {"empty kind", "", "invalid argument: add_task_list_with_kind: unknown kind ''", ""},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because the accepted cases before it have already added lists and
    // would make one shared count wrong.
    const std::int64_t lists_before = query_int("SELECT COUNT(*) FROM lists");
    const std::int64_t log_before = log_size();
    auto made = add_task_list(state(), c.name, c.kind);
    EXPECT_EQ(error_of(made), c.answer) << c.name;
    // A refusal must leave both the table and the sync log as they were, and there is no id to
    // look up, so the remaining checks are skipped.
    if (!made) {
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM lists"), lists_before) << c.name;
      EXPECT_EQ(log_size(), log_before) << c.name;
      continue;
    }
    // The new list is found by its place in the answer. This relies on list_lists returning the
    // top-level lists in position order, with the newest one last.
    const auto lists = ok(list_lists(state()));
    std::vector<ListDto> top;
    for (const ListDto& l : lists)
      if (!l.parent_id) top.push_back(l);
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.back().id, *made) << c.name << ": last among the top-level lists";
    EXPECT_EQ(top.back().kind, c.stored_kind) << c.name;
  }
}

TEST_F(TasksTest, ListTasksFollowsTheTreeAndTheSectionsAndPutsArchivedLast) {
  const std::int64_t group = new_list("Work", "group");
  const std::int64_t first = new_list("First");
  const std::int64_t second = new_list("Second");
  ASSERT_TRUE(move_list_into(state(), second, group));
  ASSERT_TRUE(move_list_into(state(), first, group));
  // The second list went into the group ahead of the first, so the order expected below comes from
  // this explicit reorder and not from the order of the moves.
  ASSERT_TRUE(reorder_list(state(), first, second, /*before=*/true));
  const std::int64_t late = ok(add_section(state(), first, "Late"));
  const std::int64_t soon = ok(add_section(state(), first, "Soon"));
  // Soon was created after Late and is now put before it; a listing that sorted sections by id
  // would fail the check on the titles.
  ASSERT_TRUE(reorder_section(state(), soon, late, /*before=*/true));
  new_task(first, "in late", late);
  new_task(first, "in soon", soon);
  // Added after both sectioned tasks yet expected ahead of them, which separates sorting by
  // section from sorting by creation.
  const std::int64_t loose = new_task(first, "loose");
  ok(add_subtask(state(), loose, "loose child"));
  // Archived before the second list gets its task. It must still come after that task, which shows
  // that archived tasks go behind the whole tree and not behind their own list.
  const std::int64_t gone = new_task(first, "archived");
  ASSERT_TRUE(set_archived(state(), gone, true));
  new_task(second, "second's");

  // Sectionless before sectioned, then by position: the subtask is its
  // parent's first child (1000), the parent the list's third task (3000).
  EXPECT_EQ(titles(ok(list_tasks(state(), group))),
            (std::vector<std::string>{"loose child", "loose", "in soon", "in late", "second's"}));
  EXPECT_EQ(titles(ok(list_tasks_with_archived(state(), group))),
            (std::vector<std::string>{"loose child", "loose", "in soon", "in late", "second's", "archived"}));
  // Asking for an inner list gives its own tasks; the sibling list under the same group adds
  // nothing.
  EXPECT_EQ(titles(ok(list_tasks(state(), second))), (std::vector<std::string>{"second's"}));

  // Lists in one flat array by position, sections archived last.
  std::vector<std::string> names;
  for (const ListDto& l : ok(list_lists(state()))) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Work", "First", "Second"}));
  // Soon stands before Late by position, so its move to the end of the answer can come just from
  // being archived.
  ASSERT_TRUE(set_section_archived(state(), soon, true));
  std::vector<std::string> sections;
  for (const SectionDto& s : ok(list_sections(state(), first))) sections.push_back(s.name);
  EXPECT_EQ(sections, (std::vector<std::string>{"Late", "Soon"}));
}

TEST_F(TasksTest, RangesCompareTextWithTheirEnds) {
  const std::int64_t list = new_list("Dates");
  // Each title equals its variable name, and the dates lie four days apart, so an expected result
  // reads directly as the set of tasks inside the range.
  const std::int64_t a = new_task(list, "a", std::nullopt, "2026-03-01");
  const std::int64_t b = new_task(list, "b", std::nullopt, "2026-03-05");
  const std::int64_t c = new_task(list, "c", std::nullopt, "2026-03-09");
  // Creation times are overwritten because a task made during the test would carry the time of the
  // run and could not be compared with fixed range ends.
  exec("UPDATE tasks SET created_at = '2026-03-01 08:00:00' WHERE id = " + std::to_string(a));
  exec("UPDATE tasks SET created_at = '2026-03-05 08:00:00' WHERE id = " + std::to_string(b));
  exec("UPDATE tasks SET created_at = '2026-03-09 08:00:00' WHERE id = " + std::to_string(c));
  // Task a is completed a day after it was due, and b stays open. A completed range that looked at
  // the due date would therefore miss a, whose 2026-03-01 lies before the range's start.
  ASSERT_TRUE(set_completed(state(), a, true, "2026-03-02"));
  ASSERT_TRUE(set_completed(state(), c, true, "2026-03-09"));
  struct Case {
    const char* name;
    // Returns the whole result instead of the titles, so the loop can unwrap a failed command
    // separately from a wrong selection.
    std::function<CommandResult<std::vector<TaskDto>>()> run;
    std::vector<std::string> expected;
  };
  // Due and completed ranges include their last day, while created ranges stop before their end.
  // With an end of 2026-03-09 08:00:00, task c, created at that very second, is left out, and
  // equal ends select nothing. Reversed ends give an empty answer and no error.
  const std::vector<Case> cases = {
      {"due: both ends included", [&] { return list_tasks_due_in_range(state(), "2026-03-01", "2026-03-05"); },
       {"a", "b"}},
      {"due: equal ends", [&] { return list_tasks_due_in_range(state(), "2026-03-09", "2026-03-09"); }, {"c"}},
      {"due: from after to", [&] { return list_tasks_due_in_range(state(), "2026-03-09", "2026-03-01"); }, {}},
      {"created: to excluded",
       [&] { return list_tasks_created_in_range(state(), "2026-03-01 08:00:00", "2026-03-09 08:00:00"); },
       {"a", "b"}},
      {"created: equal ends",
       [&] { return list_tasks_created_in_range(state(), "2026-03-05 08:00:00", "2026-03-05 08:00:00"); },
       {}},
      {"completed: both ends included",
       [&] { return list_tasks_completed_in_range(state(), "2026-03-02", "2026-03-09"); },
       {"a", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(titles(ok(c.run())), c.expected) << c.name;
}

TEST_F(TasksTest, CountsRollUpOneLevelAndListEveryLiveList) {
  // Three levels are needed to see where the roll-up stops: Top holds Middle and Middle holds
  // Bottom, so Bottom is two levels below Top.
  const std::int64_t top = new_list("Top", "group");
  const std::int64_t middle = new_list("Middle");
  const std::int64_t bottom = new_list("Bottom");
  const std::int64_t empty = new_list("Empty");
  const std::int64_t deleted = new_list("Deleted");
  ASSERT_TRUE(move_list_into(state(), middle, top));
  ASSERT_TRUE(move_list_into(state(), bottom, middle));
  // Middle: one open due today, one open due later, one done; one archived
  // and one in an archived section, neither counted.
  new_task(middle, "due today", std::nullopt, "2026-04-10");
  new_task(middle, "due later", std::nullopt, "2026-04-11");
  ASSERT_TRUE(set_completed(state(), new_task(middle, "done", std::nullopt, "2026-04-01"), true, "2026-04-01"));
  ASSERT_TRUE(set_archived(state(), new_task(middle, "archived"), true));
  const std::int64_t shelved = ok(add_section(state(), middle, "Shelved"));
  new_task(middle, "shelved", shelved, "2026-04-01");
  ASSERT_TRUE(set_section_archived(state(), shelved, true));
  // Bottom: one open, overdue; it rolls into Middle but not into Top.
  new_task(bottom, "bottom", std::nullopt, "2026-04-02");
  // The deleted list holds an open task on purpose: its id must be missing from the maps
  // altogether, whereas the empty list stays in them with zeros.
  new_task(deleted, "lost");
  ASSERT_TRUE(delete_task_list(state(), deleted));

  // The pairs are open and total. Middle has 2 open of 3 itself and gains Bottom's 1 of 1, giving
  // 3 of 4. Top has no tasks and gains Middle's own 2 of 3, not the rolled-up 3 of 4.
  EXPECT_EQ(ok(task_counts(state())), (std::map<std::int64_t, TaskCountsDto>{{top, {2, 3}},
                                                                              {middle, {3, 4}},
                                                                              {bottom, {1, 1}},
                                                                              {empty, {0, 0}}}));
  EXPECT_EQ(ok(open_task_counts(state())),
            (std::map<std::int64_t, std::int64_t>{{top, 2}, {middle, 3}, {bottom, 1}, {empty, 0}}));
  // The given day counts as due, and earlier days do too. Middle has one task due on 2026-04-10
  // plus Bottom's overdue one, which makes 2. The task due on the 11th, the completed one and the
  // shelved one are left out.
  EXPECT_EQ(ok(due_task_counts(state(), "2026-04-10")),
            (std::map<std::int64_t, std::int64_t>{{top, 1}, {middle, 2}, {bottom, 1}, {empty, 0}}));
  // The maps are keyed by the id in decimal.
  const std::string text = to_json_text(ok(task_counts(state())));
  // Searches for a single entry, so the check does not depend on the order in which the map's
  // other keys are written.
  EXPECT_NE(text.find("\"" + std::to_string(empty) + "\":{\"open\":0,\"total\":0}"), std::string::npos) << text;
}

TEST_F(TasksTest, TaskRecordCarriesTheRuleAsAStringAndNullsForAbsentValues) {
  const std::int64_t list = new_list("Chores");
  const std::int64_t id = new_task(list, "Water plants", std::nullopt, std::nullopt);
  // Copied before the edits below, so these checks describe a freshly added task with neither a
  // date nor a section.
  TaskDto plain = task_row(id);
  EXPECT_EQ(plain.due_date, std::nullopt);
  EXPECT_EQ(plain.section_id, std::nullopt);

  // Kept as raw text and compared as text: the rule has to come back character for character,
  // without being reformatted as JSON.
  const std::string rule = R"({"freq":"weekly","interval":2})";
  ASSERT_TRUE(set_recurrence(state(), id, rule));
  ASSERT_TRUE(set_due_date(state(), id, "2026-05-01"));
  ASSERT_TRUE(set_notes(state(), id, "  by the window "));
  const TaskDto t = task_row(id);
  EXPECT_EQ(t.recurrence, rule);
  // The uuid and position are taken from the record because the test does not choose them. The
  // rule appears as an escaped string and not as a nested object, absent values are written as
  // null instead of being dropped, and the spaces around the notes survive.
  EXPECT_EQ(to_json_text(t), "{\"id\":" + std::to_string(id) + ",\"uuid\":\"" + t.uuid +
                                 "\",\"listId\":" + std::to_string(list) +
                                 ",\"title\":\"Water plants\",\"completed\":false,\"completedAt\":null,"
                                 "\"dueDate\":\"2026-05-01\",\"position\":" + std::to_string(t.position) +
                                 ",\"sectionId\":null,\"archivedAt\":null,\"notes\":\"  by the window \","
                                 "\"recurrence\":\"{\\\"freq\\\":\\\"weekly\\\",\\\"interval\\\":2}\","
                                 "\"parentId\":null,\"autoCompleted\":false}");

  // Null clears the date and the rule.
  ASSERT_TRUE(set_due_date(state(), id, std::nullopt));
  ASSERT_TRUE(set_recurrence(state(), id, std::nullopt));
  EXPECT_EQ(task_row(id).due_date, std::nullopt);
  EXPECT_EQ(task_row(id).recurrence, std::nullopt);
}

TEST_F(TasksTest, CompleteRecurringAnswersTheNextOccurrence) {
  const std::int64_t list = new_list("Chores");
  const std::int64_t id = new_task(list, "Bins", std::nullopt, "2026-05-01");
  // Run before a rule is set, so it covers the refusal; the same call with the same dates succeeds
  // once the rule exists.
  EXPECT_EQ(error_of(complete_recurring(state(), id, "2026-05-08", "2026-05-01")),
            "invalid argument: complete_recurring: task has no recurrence rule");
  ASSERT_TRUE(set_recurrence(state(), id, R"({"freq":"weekly"})"));
  // The caller supplies the next date. The command does not answer with the completed task's id
  // but with that of a new row, which carries the title on and starts out open.
  const std::int64_t next = ok(complete_recurring(state(), id, "2026-05-08", "2026-05-01"));
  EXPECT_NE(next, id);
  EXPECT_TRUE(task_row(id).completed);
  EXPECT_EQ(task_row(id).completed_at, "2026-05-01");
  EXPECT_EQ(task_row(next).due_date, "2026-05-08");
  EXPECT_FALSE(task_row(next).completed);
  EXPECT_EQ(task_row(next).title, "Bins");
}

TEST_F(TasksTest, RefusalsAndMissingRowsAnswerTheServiceTextAndWriteNothing) {
  const std::int64_t list = new_list("A");
  const std::int64_t other = new_list("B");
  const std::int64_t parent = new_task(list, "parent");
  const std::int64_t child = ok(add_subtask(state(), parent, "child"));
  const std::int64_t elsewhere = new_task(other, "elsewhere");
  const std::int64_t foreign_section = ok(add_section(state(), other, "B's"));
  const std::int64_t group = new_list("G", "group");
  const std::int64_t inner = new_list("Inner");
  ASSERT_TRUE(move_list_into(state(), inner, group));
  // With a rule in place, the case with the empty next date cannot end in the "no recurrence rule"
  // error instead. An empty object is enough of a rule for that.
  ASSERT_TRUE(set_recurrence(state(), parent, "{}"));
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string error;
  };
  // The cases fall into two groups: arguments that do not fit together, answered with the name of
  // the refusing function, and ids without a row, answered with the SQLite text. The second group
  // uses 999, far above the ids of the few rows made here.
  const std::vector<Case> cases = {
      {"cycle", [&] { return error_of(move_task_into(state(), parent, child, 0)); },
       "invalid argument: move_task_into: would create a cycle"},
      {"own parent", [&] { return error_of(move_task_into(state(), parent, parent, 0)); },
       "invalid argument: move_task_into: a task cannot be its own parent"},
      {"parent in another list", [&] { return error_of(move_task_into(state(), parent, elsewhere, 0)); },
       "invalid argument: move_task_into: parent belongs to a different list"},
      {"section of another list", [&] { return error_of(set_task_section(state(), parent, foreign_section)); },
       "invalid argument: set_task_section: section belongs to a different list"},
      {"add into a section of another list",
       [&] { return error_of(add_task(state(), list, "x", foreign_section, std::nullopt)); },
       "invalid argument: add_task_with: section belongs to a different list"},
      {"tasks of two lists", [&] { return error_of(reorder_task(state(), parent, elsewhere, true)); },
       "invalid argument: reorder_task: tasks are in different lists"},
      {"list cycle", [&] { return error_of(move_list_into(state(), group, inner)); },
       "invalid argument: move_list_into: would create a cycle"},
      {"empty next due date", [&] { return error_of(complete_recurring(state(), parent, "", "2026-01-01")); },
       "invalid argument: complete_recurring: next_due_date is empty"},
      {"no such task", [&] { return error_of(set_title(state(), 999, "x")); }, "sqlite: Query returned no rows"},
      {"no such parent", [&] { return error_of(add_subtask(state(), 999, "x")); },
       "sqlite: Query returned no rows"},
      {"no such section", [&] { return error_of(rename_section(state(), 999, "x")); },
       "sqlite: Query returned no rows"},
      {"no such list", [&] { return error_of(rename_task_list(state(), 999, "x")); },
       "sqlite: Query returned no rows"},
  };
  for (const Case& c : cases) {
    // Read inside the loop so that a write is blamed on the case that made it and not on a later
    // one.
    const std::int64_t log_before = log_size();
    const std::int64_t tasks_before = query_int("SELECT COUNT(*) FROM tasks");
    EXPECT_EQ(c.run(), c.error) << c.name;
    EXPECT_EQ(log_size(), log_before) << c.name;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM tasks"), tasks_before) << c.name;
  }
  // Equal counts would not reveal an updated row, so the parent links are checked as well: the
  // refused moves left child under parent and parent at the top.
  EXPECT_EQ(task_row(child).parent_id, parent);
  EXPECT_EQ(task_row(parent).parent_id, std::nullopt);
}

TEST_F(TasksTest, AnIdOfADeletedTaskStillActsOnThatRow) {
  const std::int64_t list = new_list("A");
  const std::int64_t id = new_task(list, "gone");
  ASSERT_TRUE(delete_task(state(), id));
  // error_of answers "ok" for a success, so this line expects the edit to go through.
  EXPECT_EQ(error_of(set_notes(state(), id, "still here")), "ok");
  // The deletion leaves the row in place with deleted_at set. Both conditions are tested together,
  // so an edit that brought the task back would fail here.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM tasks WHERE notes = 'still here' AND deleted_at IS NOT NULL"), 1);
}

TEST_F(TasksTest, ALockedVaultRefusesTheEditAndTheWriteIsUndone) {
  namespace vaults = calyra_app_shared::vaults;
  const std::int64_t list = new_list("Private plans");
  const std::int64_t id = new_task(list, "secret");
  // Declared outside the lambda because the key is removed after the connection has been handed
  // back.
  std::string vault_uuid;
  with_conn([&](const Connection& conn) {
    auto created = vaults::create_vault(conn, "Private", "pw", {"todo"}, {"argon2id", 8, 1, 1});
    ASSERT_TRUE(created) << created.error().display();
    vault_uuid = created->uuid;
    // Containers are secured by uuid, while the commands work with row ids, so the list's uuid has
    // to be read first.
    auto uuid = conn.query_row<std::string>("SELECT uuid FROM lists WHERE id = ?1", {list});
    ASSERT_TRUE(uuid);
    auto secured = vaults::secure_container(conn, vault_uuid, "list", *uuid);
    ASSERT_TRUE(secured) << secured.error().display();
  });
  // The key is gone while the rows are still in place: a window that went
  // stale after an auto-relock elsewhere.
  vaults::remove_key(vault_uuid);
  // Counted after the vault has been set up, so that only the refused edit could make a
  // difference.
  const std::int64_t log_before = log_size();
  EXPECT_EQ(error_of(set_title(state(), id, "renamed")), "vault 'Private' is locked");
  // The row must still be there under its old title. Together with the unchanged log this shows
  // that neither the edit nor its sync entry remained.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM tasks WHERE title = 'secret'"), 1);
  EXPECT_EQ(log_size(), log_before);
}

}  // namespace
}  // namespace app_lib::commands
