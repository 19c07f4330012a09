/*
 * Drives the task model functions against a database and checks the rows they leave behind. A test
 * builds lists, sections and tasks through the fixture's helpers, uses set_column to plant states
 * the normal calls would not produce, runs the operation and reads the rows back with get.
 * Successful results are unwrapped by must, while error_of yields the exact message of a refusal.
 * Positions step by 1000 and a new task lands 1000 past the highest position in its scope, so the
 * expected numbers depend on the order in which a test creates its rows.
 */
#include <gtest/gtest.h>

#include "support/reorder_cases.h"
#include "support/task_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

using calyra_core::testing::ids_of;

class Tasks : public calyra_core::testing::TaskFixture {
 protected:
  // Has no filter on deleted_at, so soft-deleted rows count too. A result of 0 therefore proves
  // that no row was ever left behind, not just that none is visible.
  std::int64_t task_count() { return must(conn().query_row<std::int64_t>("SELECT COUNT(*) FROM tasks")); }
};

TEST_F(Tasks, NewTopLevelTasksGoAfterTheirScope) {
  auto s1 = add_section("S1");
  auto s2 = add_section("S2");
  auto in_s1 = add("in s1", s1);
  // A position far above the default step makes the scope visible: S2 ignores the 7000 and starts
  // at 1000, whereas a task without a section must go past it to 8000.
  set_column(in_s1, "position", 7000);
  auto loose = add("loose");
  set_column(loose, "position", 3000);
  auto in_s2 = add("in s2", s2);
  EXPECT_EQ(get(in_s2).position, 1000);  // only S2's top-level tasks count
  EXPECT_EQ(get(add("loose 2")).position, 8000);  // every top-level task of the list counts
  EXPECT_EQ(get(add("in s1 again", s1)).position, 8000);

  // Deleted tasks do not count; completed and archived ones do.
  auto other = add_list("Other");
  auto first = add("first", std::nullopt, other);
  EXPECT_EQ(get(first).position, 1000);
  auto done = add("done", std::nullopt, other);
  must(task::set_task_completed(conn(), done, true, std::nullopt, kOpTime));
  auto archived = add("archived", std::nullopt, other);
  must(task::set_task_archived(conn(), archived, true, kOpTime));
  // This task takes 4000, after 1000, 2000 and 3000. Once it is deleted the highest counted
  // position is the archived task's 3000, so the next task gets 4000 again.
  auto gone = add("gone", std::nullopt, other);
  must(task::delete_task(conn(), gone, kOpTime));
  EXPECT_EQ(get(add("next", std::nullopt, other)).position, 4000);
}

TEST_F(Tasks, AddTrimsTitleAndDueDate) {
  // Trimming touches only the ends, so the two spaces inside the title survive. A due date made of
  // blanks alone is stored as no date at all, not as an empty string.
  auto id = must(task::add_task_with(conn(), kInbox, " \tTitle  x\n", std::nullopt, "  "));
  auto t = get(id);
  EXPECT_EQ(t.title, "Title  x");
  EXPECT_EQ(t.due_date, std::nullopt);
  EXPECT_EQ(t.notes, "");
  EXPECT_FALSE(t.completed);
  EXPECT_EQ(t.parent_id, std::nullopt);
  // The usual text form of a UUID has 32 hex digits and 4 hyphens, which makes 36 characters.
  EXPECT_EQ(t.uuid.size(), 36u);
  EXPECT_EQ(must(task::get_task_by_uuid(conn(), t.uuid)), t);

  // Notes are stored verbatim, unlike the title and the due date, because leading spaces and line
  // ends can be part of the text.
  must(task::set_task_notes(conn(), id, "  keep spaces \n", kOpTime));
  must(task::set_due_date(conn(), id, " 2024-05-01 ", kOpTime));
  // U+00A0 and U+2003 are spaces outside ASCII, so a trim that knew only the ASCII blanks would
  // leave both in the title.
  must(task::set_task_title(conn(), id, "\u00a0new\u2003", kOpTime));
  t = get(id);
  EXPECT_EQ(t.notes, "  keep spaces \n");
  EXPECT_EQ(t.due_date, "2024-05-01");
  EXPECT_EQ(t.title, "new");
  must(task::set_due_date(conn(), id, std::nullopt, kOpTime));
  EXPECT_EQ(get(id).due_date, std::nullopt);
  // Setting the title of a missing task updates no row and still succeeds; callers can't use the
  // result to learn whether the task exists.
  must(task::set_task_title(conn(), 999, "nobody", kOpTime));
}

// A deleted section and one that never existed give the same message, so callers can't tell them
// apart. A section of another list is reported separately.
TEST_F(Tasks, AddRefusesSectionsItCannotUse) {
  auto gone = add_section("gone");
  must(section::delete_section(conn(), gone, kOpTime));
  auto foreign = add_section("foreign", add_list("Other"));
  struct Case {
    std::int64_t section;
    const char* error;
  } cases[] = {
      {gone, "invalid argument: add_task_with: section not found"},
      {999, "invalid argument: add_task_with: section not found"},
      {foreign, "invalid argument: add_task_with: section belongs to a different list"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(error_of(task::add_task_with(conn(), kInbox, "x", tc.section, std::nullopt)), tc.error);
  }
  // With no section given, a missing list is caught by the database's foreign key and not by a
  // check in the model, hence the sqlite prefix on the message.
  EXPECT_EQ(error_of(task::add_task_with(conn(), 999, "x", std::nullopt, std::nullopt)),
            "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(task_count(), 0);
}

TEST_F(Tasks, SubtasksTakeTheParentsListAndSection) {
  auto other = add_list("Other");
  auto s = add_section("S", other);
  auto parent = add("parent", s, other);
  auto a = sub(parent, "  a ");
  auto b = sub(parent);
  // B held position 2000. Deleting it frees that slot, so the next subtask gets 2000 and not 3000:
  // deleted siblings don't count, just as at the top level.
  must(task::delete_task(conn(), b, kOpTime));
  auto c3 = sub(parent);
  auto ta = get(a);
  EXPECT_EQ(ta.title, "a");
  EXPECT_EQ(ta.list_id, other);
  EXPECT_EQ(ta.section_id, s);
  EXPECT_EQ(ta.parent_id, parent);
  EXPECT_EQ(ta.position, 1000);
  EXPECT_EQ(get(c3).position, 2000);
  EXPECT_EQ(error_of(task::add_subtask(conn(), 999, "x")), "sqlite: Query returned no rows");
}

// The cycle check must look at the whole chain above the new parent: top under grandchild is two
// levels away, child under grandchild only one. A missing task and a missing parent both surface
// as the failed row lookup.
TEST_F(Tasks, MoveIntoRefusals) {
  auto top = add("top");
  auto child = sub(top);
  auto grandchild = sub(child);
  auto elsewhere = add("elsewhere", std::nullopt, add_list("Other"));
  struct Case {
    std::int64_t task;
    std::optional<std::int64_t> parent;
    const char* error;
  } cases[] = {
      {top, top, "invalid argument: move_task_into: a task cannot be its own parent"},
      {top, grandchild, "invalid argument: move_task_into: would create a cycle"},
      {child, grandchild, "invalid argument: move_task_into: would create a cycle"},
      {top, elsewhere, "invalid argument: move_task_into: parent belongs to a different list"},
      {top, 999, "sqlite: Query returned no rows"},
      {999, top, "sqlite: Query returned no rows"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(error_of(task::move_task_into(conn(), tc.task, tc.parent, 5, kOpTime)), tc.error);
  }
  // A refused move must leave the tree as it was, so the three parent links are read again after
  // all the attempts.
  EXPECT_EQ(get(top).parent_id, std::nullopt);
  EXPECT_EQ(get(child).parent_id, top);
  EXPECT_EQ(get(grandchild).parent_id, child);
}

TEST_F(Tasks, MoveIntoCarriesTheParentsSectionDownTheSubtree) {
  auto s1 = add_section("S1");
  auto s2 = add_section("S2");
  auto target = add("target", s2);
  must(task::set_task_completed(conn(), target, true, std::nullopt, kOpTime));  // a completed parent is fine
  auto moved = add("moved", s1);
  auto child = sub(moved);
  auto grandchild = sub(child);
  // Plants the flag so that the move has something to clear; without this line the later check on
  // auto_completed would pass even if the move ignored the flag.
  set_column(moved, "auto_completed", 1);
  set_column(grandchild, "updated_at", kLongAgo);

  must(task::move_task_into(conn(), moved, target, 1234, kOpTime));
  auto m = get(moved);
  EXPECT_EQ(m.parent_id, target);
  EXPECT_EQ(m.position, 1234);
  EXPECT_EQ(m.section_id, s2);
  EXPECT_FALSE(m.auto_completed);
  EXPECT_EQ(get(child).section_id, s2);
  EXPECT_EQ(get(child).parent_id, moved);
  EXPECT_EQ(get(grandchild).section_id, s2);
  // The section change reaches the grandchild without touching its updated_at. Only the row the
  // caller moved is the subject of the edit; its descendants just follow.
  EXPECT_EQ(get(grandchild).updated_at, kLongAgo);

  // Back to the top level: the task keeps the section it has.
  must(task::move_task_into(conn(), moved, std::nullopt, 42, kOpTime));
  m = get(moved);
  EXPECT_EQ(m.parent_id, std::nullopt);
  EXPECT_EQ(m.position, 42);
  EXPECT_EQ(m.section_id, s2);
}

TEST_F(Tasks, SetSectionDetachesFromTheParentAndPlacesLast) {
  auto s = add_section("S");
  auto parent = add("parent");
  auto task_id = sub(parent);
  auto child = sub(task_id);
  add("already in S", s);
  must(task::set_task_section(conn(), task_id, s, kOpTime));
  auto t = get(task_id);
  EXPECT_EQ(t.parent_id, std::nullopt);
  EXPECT_EQ(t.section_id, s);
  // The task already in S sits at 1000, so the newcomer gets 2000. Its own child keeps its parent
  // link and takes the new section with it.
  EXPECT_EQ(t.position, 2000);
  EXPECT_EQ(get(child).parent_id, task_id);
  EXPECT_EQ(get(child).section_id, s);

  // The section it already has: to the end, its own row counted.
  must(task::set_task_section(conn(), task_id, s, kOpTime));
  EXPECT_EQ(get(task_id).position, 3000);
  // No section: last among every sectionless top-level task.
  must(task::set_task_section(conn(), task_id, std::nullopt, kOpTime));
  EXPECT_EQ(get(task_id).section_id, std::nullopt);
  // The scope here is narrower than for a newly added task without a section, which counts the
  // whole list. Only "parent" at 1000 counts, so the result is 2000, although this task itself
  // stood at 3000 in S.
  EXPECT_EQ(get(task_id).position, 2000);
  EXPECT_EQ(get(child).section_id, std::nullopt);

  auto gone = add_section("gone");
  must(section::delete_section(conn(), gone, kOpTime));
  auto foreign = add_section("foreign", add_list("Other"));
  EXPECT_EQ(error_of(task::set_task_section(conn(), task_id, gone, kOpTime)),
            "invalid argument: set_task_section: section not found");
  EXPECT_EQ(error_of(task::set_task_section(conn(), task_id, foreign, kOpTime)),
            "invalid argument: set_task_section: section belongs to a different list");
  EXPECT_EQ(error_of(task::set_task_section(conn(), 999, s, kOpTime)), "sqlite: Query returned no rows");
}

TEST_F(Tasks, MoveToListTakesTheSubtreeAndDropsSections) {
  auto s = add_section("S");
  auto parent = add("parent");
  auto moved = sub(parent);
  must(task::set_task_section(conn(), moved, s, kOpTime));
  // Puts the task back under a parent after its spell in S, so that the list move below has a
  // parent link to cut.
  must(task::move_task_into(conn(), moved, parent, 500, kOpTime));
  auto child = sub(moved);
  set_column(child, "position", 7777);
  auto other = add_list("Other");
  auto other_s = add_section("OS", other);
  auto there = add("there", other_s, other);
  set_column(there, "position", 4000);

  must(task::move_task_to_list(conn(), moved, other, kOpTime));
  auto m = get(moved);
  EXPECT_EQ(m.list_id, other);
  EXPECT_EQ(m.parent_id, std::nullopt);
  EXPECT_EQ(m.section_id, std::nullopt);
  // The highest top-level position in the target list is 4000. It counts although that task is in
  // a section and the arriving one is not, giving 5000.
  EXPECT_EQ(m.position, 5000);
  auto ch = get(child);
  EXPECT_EQ(ch.list_id, other);
  EXPECT_EQ(ch.section_id, std::nullopt);
  EXPECT_EQ(ch.parent_id, moved);
  // Only the root of the moved subtree is placed anew. Descendants keep their position and parent
  // link, since their order among siblings has not changed.
  EXPECT_EQ(ch.position, 7777);
  EXPECT_EQ(get(parent).list_id, kInbox);
  EXPECT_EQ(error_of(task::move_task_to_list(conn(), moved, 999, kOpTime)), "sqlite: FOREIGN KEY constraint failed");
  // A missing task is silently accepted here, whereas move_task_into and set_task_section report a
  // failed lookup for one. A missing target list still fails, through the foreign key.
  must(task::move_task_to_list(conn(), 999, other, kOpTime));
}

TEST_F(Tasks, Reorder) {
  for (const auto& tc : calyra_core::testing::kReorderCases) {
    SCOPED_TRACE(tc.name);
    // A fresh parent for each case keeps the siblings of earlier cases out of the renumbering,
    // since reordering works among the children of one parent.
    auto parent = add("parent");
    std::int64_t ids[] = {sub(parent), sub(parent), sub(parent)};
    for (auto id : ids) set_column(id, "updated_at", kLongAgo);
    must(task::reorder_task(conn(), ids[tc.moved], ids[tc.target], tc.before));
    for (std::size_t k = 0; k < 3; ++k) {
      // The case's moved, target and expected values are indexes into ids, not row ids. Slot k of
      // the result must hold position (k + 1) * 1000, so the three siblings end at 1000, 2000 and
      // 3000.
      auto t = get(ids[tc.expected[k]]);
      EXPECT_EQ(t.position, static_cast<std::int64_t>(k + 1) * 1000);
      // Reordering renumbers siblings that the user did not move, so it must leave updated_at
      // alone on all three rows.
      EXPECT_EQ(t.updated_at, kLongAgo);
    }
  }
}

TEST_F(Tasks, ReorderKeepsTiesInIdOrderAndSkipsDeletedSiblings) {
  auto a = add("a"), b = add("b"), gone = add("gone"), x = add("x");
  // With all three at 100, position alone can't order them. The id decides, giving a, b, x, and
  // placing x after b keeps that order while spreading the rows to 1000, 2000 and 3000.
  for (auto id : {a, b, x}) set_column(id, "position", 100);
  must(task::delete_task(conn(), gone, kOpTime));
  must(task::reorder_task(conn(), x, b, false));
  EXPECT_EQ(get(a).position, 1000);
  EXPECT_EQ(get(b).position, 2000);
  EXPECT_EQ(get(x).position, 3000);
  EXPECT_EQ(error_of(task::reorder_task(conn(), a, gone, true)), "invalid argument: target task not found");
}

TEST_F(Tasks, ReorderRefusals) {
  auto s = add_section("S");
  auto loose = add("loose");
  auto sectioned = add("sectioned", s);
  auto parent = add("parent");
  auto child = sub(parent);
  auto elsewhere = add("elsewhere", std::nullopt, add_list("Other"));
  struct Case {
    std::int64_t moved, target;
    const char* error;
  } cases[] = {
      {loose, elsewhere, "invalid argument: reorder_task: tasks are in different lists"},
      {loose, child, "invalid argument: reorder_task: tasks are under different parents"},
      {loose, sectioned, "invalid argument: target task not found"},
      {loose, 999, "sqlite: Query returned no rows"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(error_of(task::reorder_task(conn(), tc.moved, tc.target, true)), tc.error);
  }
  EXPECT_EQ(get(loose).position, 1000);
}

TEST_F(Tasks, DeleteBlanksTheLiveSubtreeAndKeepsEarlierDeletions) {
  auto top = add("top");
  must(task::set_task_notes(conn(), top, "notes", kOpTime));
  auto early = sub(top, "early");
  auto below_early = sub(early, "below");
  auto live = sub(top, "live");
  auto sibling = add("sibling");
  // Writes the column directly because delete_task would also blank the title and delete the task
  // below. This leaves a deleted row with a live child under it.
  set_column(early, "deleted_at", kLongAgo);
  set_column(live, "updated_at", kLongAgo);

  must(task::delete_task(conn(), top, kOpTime));
  // The walk must pass through the already deleted "early" to reach the live task below it;
  // stopping at deleted rows would leave that one alive under a deleted tree.
  for (auto id : {top, below_early, live}) {
    auto t = get(id);
    EXPECT_TRUE(t.deleted_at) << id;
    EXPECT_GT(*t.deleted_at, kLongAgo);
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.notes, "");
  }
  // An earlier deletion keeps its own time and text, so deleting an ancestor later doesn't
  // overwrite when the row was really deleted.
  EXPECT_EQ(get(early).deleted_at, kLongAgo);
  EXPECT_EQ(get(early).title, "early");
  EXPECT_EQ(get(live).updated_at, kLongAgo);
  EXPECT_EQ(get(sibling).deleted_at, std::nullopt);
  must(task::delete_task(conn(), 999, kOpTime));
}

TEST_F(Tasks, ListTreeOrder) {
  auto parent = add_list("Parent");  // position 2000
  auto child = must(list::add_task_list_with_kind(conn(), "Child", parent, "list"));  // 1000
  auto grandchild = must(list::add_task_list_with_kind(conn(), "Grand", child, "list"));
  auto s_late = add_section("late", parent);
  auto s_early = add_section("early", parent);
  // Makes section order differ from creation order. Otherwise a listing sorted by section id would
  // pass the order checks below as well.
  must(section::reorder_section(conn(), s_early, s_late, true));
  auto p_late = add("p in late", s_late, parent);
  auto p_early = add("p in early", s_early, parent);
  auto p_loose = add("p loose", std::nullopt, parent);
  // The subtask gets 1000 in its own sibling scope, while its parent stands at 2000 after the two
  // sectioned tasks. The listing sorts by position without regard to nesting, so the subtask comes
  // before its parent.
  auto p_sub = sub(p_loose);
  auto c_task = add("child task", std::nullopt, child);
  auto g_task = add("grand task", std::nullopt, grandchild);
  auto archived = add("archived", std::nullopt, parent);
  must(task::set_task_archived(conn(), archived, true, kOpTime));
  auto deleted = add("deleted", std::nullopt, parent);
  must(task::delete_task(conn(), deleted, kOpTime));
  add("inbox task");

  // Child lists (position 1000) come before the parent list (2000); within a
  // list, sectionless tasks first, then by section and task position.
  EXPECT_EQ(ids_of(must(task::list_tasks(conn(), parent))),
            (std::vector<std::int64_t>{c_task, g_task, p_sub, p_loose, p_early, p_late}));
  // With archived tasks included, the archived one comes last of all. It has no section, so by
  // section order alone it would stand before the tasks in "early" and "late".
  EXPECT_EQ(ids_of(must(task::list_tasks_in_list_tree(conn(), parent, true))),
            (std::vector<std::int64_t>{c_task, g_task, p_sub, p_loose, p_early, p_late, archived}));
  EXPECT_EQ(ids_of(must(task::list_tasks(conn(), grandchild))), (std::vector<std::int64_t>{g_task}));
  // Reads by id still see deleted and archived tasks.
  EXPECT_TRUE(get(deleted).deleted_at);
  EXPECT_TRUE(get(archived).archived_at);
  EXPECT_EQ(error_of(task::get_task(conn(), 999)), "sqlite: Query returned no rows");
  EXPECT_EQ(error_of(task::get_task_by_uuid(conn(), "x")), "sqlite: Query returned no rows");
}

// The due and completed ranges take dates and include the last day: "edge", due 2024-05-31, is in.
// The created range takes timestamps and excludes its end: b, created exactly at 2024-05-02
// 00:00:00, is out.
TEST_F(Tasks, DateRanges) {
  auto a = must(task::add_task_with(conn(), kInbox, "a", std::nullopt, "2024-05-02"));
  auto b = must(task::add_task_with(conn(), kInbox, "b", std::nullopt, "2024-05-01"));
  auto edge = must(task::add_task_with(conn(), kInbox, "edge", std::nullopt, "2024-05-31"));
  auto outside = must(task::add_task_with(conn(), kInbox, "outside", std::nullopt, "2024-06-01"));
  auto archived = must(task::add_task_with(conn(), kInbox, "archived", std::nullopt, "2024-05-03"));
  must(task::set_task_archived(conn(), archived, true, kOpTime));
  auto deleted = must(task::add_task_with(conn(), kInbox, "deleted", std::nullopt, "2024-05-03"));
  must(task::delete_task(conn(), deleted, kOpTime));
  // The completion days run against the due dates: a is due before edge but completed a day later.
  // The completed range must therefore list edge first, which shows that it sorts by completion
  // day.
  must(task::set_task_completed(conn(), a, true, "2024-05-10", kOpTime));
  must(task::set_task_completed(conn(), edge, true, "2024-05-09", kOpTime));
  must(task::set_task_completed(conn(), outside, true, "2024-06-09", kOpTime));
  for (auto [id, created] : {std::pair(a, "2024-05-01 10:00:00"), std::pair(b, "2024-05-02 00:00:00"),
                             std::pair(edge, "2024-04-30 23:59:59")}) {
    set_column(id, "created_at", created);
  }

  EXPECT_EQ(ids_of(must(task::list_tasks_due_in_range(conn(), "2024-05-01", "2024-05-31"))),
            (std::vector<std::int64_t>{b, a, edge}));
  EXPECT_EQ(ids_of(must(task::list_tasks_completed_in_range(conn(), "2024-05-01", "2024-05-31"))),
            (std::vector<std::int64_t>{edge, a}));
  EXPECT_EQ(ids_of(must(task::list_tasks_created_in_range(conn(), "2024-05-01 00:00:00",
                                                          "2024-05-02 00:00:00"))),
            (std::vector<std::int64_t>{a}));
}

TEST_F(Tasks, TwoTaskCycleFromSyncEndsEveryWalk) {
  // The loop reads as broken at A, whose uuid is the smaller: A at the top,
  // B under it. Every walk takes the tree so.
  auto a = add("a");
  auto b = add("b");
  auto c3 = add("c");
  set_column(a, "uuid", "task-a");
  set_column(b, "uuid", "task-b");
  // The links are written straight to the column, since move_task_into would refuse the second one
  // as a cycle.
  set_column(a, "parent_id", b);
  set_column(b, "parent_id", a);

  // Walking up from A loops back without meeting C: the move goes ahead.
  must(task::move_task_into(conn(), c3, a, 1000, kOpTime));
  EXPECT_EQ(get(c3).parent_id, a);
  // Moving A under B would close the loop again: refused. B under A, where
  // it reads already, is not.
  EXPECT_EQ(error_of(task::move_task_into(conn(), a, b, 1000, kOpTime)),
            "invalid argument: move_task_into: would create a cycle");
  must(task::move_task_into(conn(), b, a, 2000, kOpTime));
  EXPECT_EQ(get(b).parent_id, a);

  EXPECT_TRUE(must(task::has_live_subtasks(conn(), a)));
  must(task::set_completed_cascade(conn(), a, true, "2024-01-01", kOpTime));
  EXPECT_TRUE(get(b).auto_completed);
  EXPECT_TRUE(get(c3).completed);
  // Reopening A goes down the same subtree and reopens B, which the cascade had marked as
  // auto_completed.
  must(task::set_completed_cascade(conn(), a, false, std::nullopt, kOpTime));
  EXPECT_FALSE(get(b).completed);
  // B's subtree as read is B alone: C hangs from A.
  must(task::set_task_archived(conn(), b, true, kOpTime));
  EXPECT_TRUE(get(b).archived_at);
  EXPECT_FALSE(get(a).archived_at);
  EXPECT_FALSE(get(c3).archived_at);
  must(task::set_task_archived(conn(), a, true, kOpTime));
  EXPECT_TRUE(get(c3).archived_at);
  must(task::set_task_archived(conn(), a, false, kOpTime));
  // Moving A to another list makes it top-level, which cuts its stored link to B. B follows as
  // part of A's subtree.
  must(task::move_task_to_list(conn(), a, add_list("Other"), kOpTime));
  EXPECT_EQ(get(b).list_id, get(a).list_id);
  EXPECT_EQ(get(a).parent_id, std::nullopt);

  // Closes the loop again after the list move cut it. A walk over the raw links from B would now
  // reach A and then C; as read, B has nothing below it, so deleting B must spare both.
  set_column(a, "parent_id", b);
  must(task::delete_task(conn(), b, kOpTime));
  EXPECT_TRUE(get(b).deleted_at);
  EXPECT_FALSE(get(a).deleted_at);
  EXPECT_FALSE(get(c3).deleted_at);
  // A still has C below it, so this deletion takes C too. B was deleted just before, and all three
  // rows end up deleted.
  must(task::delete_task(conn(), a, kOpTime));
  for (auto id : {a, b, c3}) EXPECT_TRUE(get(id).deleted_at) << id;
}

}  // namespace
