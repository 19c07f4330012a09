/*
 * Tests completing, reopening, repeating and archiving tasks, above all what each does to the
 * subtree below the task. Completion is compared as a State, so the flag, the date and the
 * auto_completed mark are checked together. That mark records that a task was completed by the
 * cascade from a task above it, and it lets a later reopening undo those completions while leaving
 * the user's own alone. The last test breaks multi-statement operations partway and checks that
 * nothing of them remains.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/task_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

using Completion = calyra_core::testing::TaskFixture;

struct State {
  bool completed;
  std::optional<std::string> completed_at;
  bool auto_completed;
  bool operator==(const State&) const = default;
};

// gtest finds this operator through the namespace of State and prints the values when a comparison
// fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "{" << s.completed << ", " << s.completed_at.value_or("NULL") << ", " << s.auto_completed << "}";
}

State state_of(const task::Task& t) { return {t.completed, t.completed_at, t.auto_completed}; }

// Reopening has to clear all three columns: a left-over date or mark would fail the comparison.
const State kOpen{false, std::nullopt, false};

TEST_F(Completion, SingleTaskCompletesWithTodayOrTheGivenDate) {
  auto t = add("t");
  must(task::set_task_completed(conn(), t, true, std::nullopt, kOpTime));
  EXPECT_EQ(state_of(get(t)), (State{true, today(), false}));
  // Ten characters is a plain date such as 2024-01-02, without a time of day.
  EXPECT_EQ(get(t).completed_at->size(), 10u);
  must(task::set_task_completed(conn(), t, true, " 2024-01-02 ", kOpTime));  // stored as given
  EXPECT_EQ(state_of(get(t)), (State{true, " 2024-01-02 ", false}));
  // The mark is set by hand so that the reopening below has one to clear.
  set_column(t, "auto_completed", 1);
  must(task::set_task_completed(conn(), t, false, "ignored", kOpTime));
  EXPECT_EQ(state_of(get(t)), kOpen);
  // An id without a row is accepted and changes nothing.
  must(task::set_task_completed(conn(), 999, true, std::nullopt, kOpTime));
}

TEST_F(Completion, CascadeCompletesOpenDescendantsAndReopensOnlyThoseItCompleted) {
  // parent
  //   by_user (completed by the user earlier)
  //     under_user (open)
  //   open_child
  //     open_grandchild
  //   deleted_child (open, deleted: reached as a live one, as every device
  //   that works the cascade out from the history reaches it)
  //   archived_child (open, archived)
  auto parent = add("parent");
  auto by_user = sub(parent);
  auto under_user = sub(by_user);
  auto open_child = sub(parent);
  auto open_grandchild = sub(open_child);
  auto deleted_child = sub(parent);
  auto archived_child = sub(parent);
  // Completes this one task without a cascade, so under_user stays open below it.
  must(task::set_task_completed(conn(), by_user, true, "2024-01-01", kOpTime));
  must(task::delete_task(conn(), deleted_child, kOpTime));
  must(task::set_task_archived(conn(), archived_child, true, kOpTime));

  // The walk does not stop at by_user: that task keeps its own date and clear mark, while the open
  // task below it is completed.
  must(task::set_completed_cascade(conn(), parent, true, "2024-05-05", kOpTime));
  const State direct{true, "2024-05-05", false};
  const State cascaded{true, "2024-05-05", true};
  struct Expect {
    std::int64_t id;
    State state;
  };
  for (const auto& [id, state] : {Expect{parent, direct}, Expect{by_user, {true, "2024-01-01", false}},
                                  Expect{under_user, cascaded}, Expect{open_child, cascaded},
                                  Expect{open_grandchild, cascaded}, Expect{deleted_child, cascaded},
                                  Expect{archived_child, cascaded}}) {
    EXPECT_EQ(state_of(get(id)), state) << id;
  }

  // The same holds on the way back: by_user stays completed, but under_user below it is reopened
  // because it carries the mark.
  must(task::set_completed_cascade(conn(), parent, false, std::nullopt, kOpTime));
  for (const auto& [id, state] : {Expect{parent, kOpen}, Expect{by_user, {true, "2024-01-01", false}},
                                  Expect{under_user, kOpen}, Expect{open_child, kOpen},
                                  Expect{open_grandchild, kOpen}, Expect{deleted_child, kOpen},
                                  Expect{archived_child, kOpen}}) {
    EXPECT_EQ(state_of(get(id)), state) << id;
  }
}

// Even a move within the same parent clears the mark. The child then counts as completed in its
// own right, and reopening the parent passes it by.
TEST_F(Completion, MovingAnAutoCompletedTaskMakesItCompletedDirectly) {
  auto parent = add("parent");
  auto child = sub(parent);
  must(task::set_completed_cascade(conn(), parent, true, std::nullopt, kOpTime));
  EXPECT_TRUE(get(child).auto_completed);
  must(task::move_task_into(conn(), child, parent, 1000, kOpTime));
  must(task::set_completed_cascade(conn(), parent, false, std::nullopt, kOpTime));
  EXPECT_EQ(state_of(get(child)), (State{true, today(), false}));
}

TEST_F(Completion, HasLiveSubtasks) {
  auto none = add("no children");
  auto only_deleted = add("only deleted");
  must(task::delete_task(conn(), sub(only_deleted), kOpTime));
  auto live_below_deleted = add("live below deleted");
  auto dead = sub(live_below_deleted);
  sub(dead);
  // Written straight to the column so that only this row is marked and the task below it is
  // certain to be live. The check has to look through deleted tasks to find it.
  set_column(dead, "deleted_at", kLongAgo);
  auto plain = add("plain parent");
  sub(plain);
  struct Case {
    std::int64_t id;
    bool expected;
  } cases[] = {{none, false}, {only_deleted, false}, {live_below_deleted, true}, {plain, true}, {999, false}};
  for (const auto& tc : cases) EXPECT_EQ(must(task::has_live_subtasks(conn(), tc.id)), tc.expected) << tc.id;
}

TEST_F(Completion, RecurrenceRuleIsTrimmedAndBlankClearsIt) {
  auto t = add("t");
  must(task::set_recurrence(conn(), t, "  {\"type\":\"days\",\"n\":3}\n", kOpTime));
  EXPECT_EQ(get(t).recurrence, "{\"type\":\"days\",\"n\":3}");
  must(task::set_recurrence(conn(), t, " \t ", kOpTime));
  EXPECT_EQ(get(t).recurrence, std::nullopt);
  // Sets a rule again, since the blank one above has already cleared it and nullopt would have
  // nothing to remove.
  must(task::set_recurrence(conn(), t, "{}", kOpTime));
  must(task::set_recurrence(conn(), t, std::nullopt, kOpTime));
  EXPECT_EQ(get(t).recurrence, std::nullopt);
}

// The refusals come before any write. For a task without a rule and with a blank date, the missing
// rule is the error reported.
TEST_F(Completion, CompleteRecurringRefusesBeforeWriting) {
  auto plain = add("plain");
  auto ruled = add("ruled");
  must(task::set_recurrence(conn(), ruled, "{}", kOpTime));
  struct Case {
    std::int64_t id;
    const char* due;
    const char* error;
  } cases[] = {
      {plain, "2024-01-01", "invalid argument: complete_recurring: task has no recurrence rule"},
      {plain, " ", "invalid argument: complete_recurring: task has no recurrence rule"},
      {ruled, " \t ", "invalid argument: complete_recurring: next_due_date is empty"},
      {999, "2024-01-01", "sqlite: Query returned no rows"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(error_of(task::complete_recurring(conn(), tc.id, tc.due, std::nullopt, kOpTime)), tc.error);
  }
  // Only the two tasks added above: no next occurrence was inserted.
  EXPECT_EQ(must(conn().query_row<std::int64_t>("SELECT COUNT(*) FROM tasks")), 2);
  EXPECT_EQ(state_of(get(ruled)), kOpen);
  EXPECT_EQ(get(ruled).recurrence, "{}");
}

TEST_F(Completion, CompleteRecurringOnATopLevelTaskOfASection) {
  const std::string rule = R"({"type":"days","n":3})";
  auto s = add_section("S");
  auto other_s = add_section("Other");
  auto far = add("far", other_s);
  // The highest position in the list, placed in another section to show that the new occurrence is
  // numbered across sections: 9000 + 1000 = 10000.
  set_column(far, "position", 9000);
  auto t = add("  Water plants ", s);
  must(task::set_task_notes(conn(), t, " notes ", kOpTime));
  must(task::set_due_date(conn(), t, "2024-05-01", kOpTime));
  must(task::set_recurrence(conn(), t, rule, kOpTime));
  auto child = sub(t);

  // The call completes the task and its subtree, then inserts a new open task that carries the
  // rule on. The next due date is trimmed before it is stored.
  auto next = must(task::complete_recurring(conn(), t, " 2024-05-04 ", "2024-05-02", kOpTime));
  auto done = get(t);
  EXPECT_EQ(state_of(done), (State{true, "2024-05-02", false}));
  // The rule has passed to the new occurrence, so completing this task as recurring a second time
  // would be refused.
  EXPECT_EQ(done.recurrence, std::nullopt);
  EXPECT_EQ(done.due_date, "2024-05-01");
  // The subtask stays with the finished task and is completed by the cascade; the new occurrence
  // starts without subtasks.
  EXPECT_EQ(state_of(get(child)), (State{true, "2024-05-02", true}));
  EXPECT_EQ(get(child).parent_id, t);

  auto occ = get(next);
  EXPECT_NE(occ.uuid, done.uuid);
  EXPECT_EQ(occ.uuid.size(), 36u);
  EXPECT_EQ(occ.list_id, kInbox);
  EXPECT_EQ(occ.section_id, s);
  EXPECT_EQ(occ.parent_id, std::nullopt);
  EXPECT_EQ(occ.title, "Water plants");
  EXPECT_EQ(occ.notes, " notes ");
  EXPECT_EQ(occ.recurrence, rule);
  EXPECT_EQ(occ.due_date, "2024-05-04");
  EXPECT_EQ(state_of(occ), kOpen);
  EXPECT_EQ(occ.archived_at, std::nullopt);
  EXPECT_EQ(occ.position, 10000);  // past every top-level task of the list, any section
  EXPECT_FALSE(must(task::has_live_subtasks(conn(), next)));
}

TEST_F(Completion, CompleteRecurringOnASubtaskAddsASiblingAfterTheOthers) {
  auto parent = add("parent");
  auto t = sub(parent, "daily");
  auto later = sub(parent);
  set_column(later, "position", 5000);
  must(task::set_recurrence(conn(), t, "{}", kOpTime));
  auto next = must(task::complete_recurring(conn(), t, "2024-05-04", std::nullopt, kOpTime));
  auto occ = get(next);
  EXPECT_EQ(occ.parent_id, parent);
  // 1000 past the last sibling, which was set to 5000 above.
  EXPECT_EQ(occ.position, 6000);
  EXPECT_EQ(get(t).completed_at, today());
  EXPECT_FALSE(get(parent).completed);
}

TEST_F(Completion, ArchiveStampsAndClearsTheWholeSubtree) {
  auto top = add("top");
  auto child = sub(top);
  auto grandchild = sub(child);
  auto deleted = sub(top);
  must(task::delete_task(conn(), deleted, kOpTime));
  // An earlier archive time, to show that archiving the task above replaces it.
  set_column(child, "archived_at", kLongAgo);
  for (auto id : {top, child, grandchild}) set_column(id, "updated_at", kLongAgo);

  must(task::set_task_archived(conn(), top, true, kOpTime));
  for (auto id : {top, child, grandchild, deleted}) {
    auto t = get(id);
    ASSERT_TRUE(t.archived_at) << id;
    EXPECT_GT(*t.archived_at, kLongAgo) << id;
  }
  EXPECT_GT(get(top).updated_at, kLongAgo);
  // Only the task the call names counts as edited; those below it get the archive time but keep
  // their update time.
  EXPECT_EQ(get(child).updated_at, kLongAgo);
  EXPECT_TRUE(must(task::list_tasks(conn(), kInbox)).empty());
  EXPECT_EQ(must(list::task_counts(conn())).at(kInbox), (list::OpenAndTotal{0, 0}));

  // A time different from its parent's must not keep the grandchild archived.
  set_column(grandchild, "archived_at", kLongAgo);
  must(task::set_task_archived(conn(), top, false, kOpTime));
  for (auto id : {top, child, grandchild, deleted}) EXPECT_EQ(get(id).archived_at, std::nullopt) << id;
  // Three of the four: restoring from the archive does not bring back the deleted task.
  EXPECT_EQ(must(task::list_tasks(conn(), kInbox)).size(), 3u);
  must(task::set_task_archived(conn(), 999, true, kOpTime));
}

TEST_F(Completion, AFailureMidwayLeavesTheTableAsItWas) {
  auto s = add_section("S");
  auto top = add("top");
  sub(top);
  must(task::set_recurrence(conn(), top, "{}", kOpTime));
  const auto before = must(task::list_tasks_in_list_tree(conn(), kInbox, true));
  // Each operation writes the subtree first and then fails on a later
  // statement that a trigger aborts.
  struct Case {
    const char* name;
    // The part of the trigger statement between its name and its body. It is chosen to hit a late
    // statement, such as the insert of the next occurrence after the old task was completed.
    const char* trigger;
    // Wrapped in a function so that the operation runs only once the trigger is in place.
    std::function<CoreResult<void>()> run;
  } cases[] = {
      {"set_task_section", "BEFORE UPDATE OF parent_id ON tasks",
       [&] { return task::set_task_section(conn(), top, s, kOpTime); }},
      {"complete_recurring", "BEFORE INSERT ON tasks",
       [&]() -> CoreResult<void> {
         auto r = task::complete_recurring(conn(), top, "2024-01-01", std::nullopt, kOpTime);
         if (!r) return fail(r.error());
         return {};
       }},
      {"set_task_archived", "BEFORE UPDATE OF updated_at ON tasks WHEN NEW.id = OLD.id AND OLD.parent_id IS NULL",
       [&] { return task::set_task_archived(conn(), top, true, kOpTime); }},
      {"move_task_to_list", "BEFORE UPDATE OF parent_id ON tasks",
       [&] { return task::move_task_to_list(conn(), top, add_list("Other"), kOpTime); }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // RAISE(ABORT) undoes just the failing statement and leaves earlier ones in the transaction
    // standing, so an unchanged table shows that the operation itself rolled back.
    must(conn().execute_batch(std::string("CREATE TEMP TRIGGER boom ") + tc.trigger +
                           " BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    EXPECT_EQ(error_of(tc.run()), "sqlite: boom");
    // Has to go before the next case, which creates a trigger of the same name.
    must(conn().execute_batch("DROP TRIGGER boom"));
    // No transaction may be left open on the connection after the failure.
    EXPECT_TRUE(conn().is_autocommit());
    EXPECT_EQ(must(task::list_tasks_in_list_tree(conn(), kInbox, true)), before);
  }
}

}  // namespace
