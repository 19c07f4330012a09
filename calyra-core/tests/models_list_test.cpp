/*
 * Checks lists as a tree: how they are placed among siblings, moved, deleted and counted, on a
 * database that starts with one seeded list, id 1 at position 1000. Siblings are spaced 1000
 * apart, and a delete marks and blanks rows instead of removing them. The tests act through the
 * list, section and task functions and read the outcome back through the getters or by SQL. SQL
 * also sets up states those functions would not give, such as equal positions or two lists that
 * are each other's parent.
 */
#include <gtest/gtest.h>

#include <map>

#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "support/db_test.h"
#include "support/reorder_cases.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

class Lists : public calyra_core::testing::DbTest {
 protected:
  // Unwraps the result, so it serves the cases that must succeed; the refusals call the model
  // directly and read the error.
  std::int64_t add(std::string_view name, std::optional<std::int64_t> parent = std::nullopt,
                   std::string_view kind = "list") {
    return must(list::add_task_list_with_kind(conn(), name, parent, kind));
  }
  std::int64_t add_task(std::int64_t list_id, std::optional<std::int64_t> section = std::nullopt) {
    return must(task::add_task_with(conn(), list_id, "t", section, std::nullopt));
  }
  std::int64_t position(std::int64_t id) { return must(list::get_list(conn(), id)).position; }
  std::optional<std::int64_t> parent(std::int64_t id) { return must(list::get_list(conn(), id)).parent_id; }
  // The live children of a parent as (id, position), in position order.
  std::vector<std::pair<std::int64_t, std::int64_t>> children(std::optional<std::int64_t> parent) {
    // IS instead of = lets an absent parent, bound as NULL, match the top-level lists; a
    // comparison with = NULL matches no row.
    return must(conn().query_map(
        "SELECT id, position FROM lists WHERE parent_id IS ?1 AND deleted_at IS NULL "
        "ORDER BY position, id",
        {parent}, [](const sql::Row& r) { return std::pair(r.get<std::int64_t>(0), r.get<std::int64_t>(1)); }));
  }
  std::int64_t count(std::string_view sql) { return must(conn().query_row<std::int64_t>(sql)); }
  void execute(std::string_view sql) { must(conn().execute_batch(sql)); }
};

using Placed = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST_F(Lists, KindMustBeExactlyListOrGroup) {
  // The kind is compared as sent, case and spaces included, and the error quotes it unchanged.
  for (std::string_view kind : {"List", "GROUP", "folder", " list", ""}) {
    auto r = list::add_task_list_with_kind(conn(), "x", std::nullopt, kind);
    EXPECT_EQ(error_of(r), "invalid argument: add_task_list_with_kind: unknown kind '" +
                                 std::string(kind) + "'");
  }
  // Only the seeded list is left, so a refused kind inserts nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM lists"), 1);

  // The ideographic space is trimmed along with the tab and the blank, and a name that ends up
  // empty is accepted.
  auto g = add(" \t\u3000 ", std::nullopt, "group");
  auto row = must(list::get_list(conn(), g));
  EXPECT_EQ(row.name, "");
  EXPECT_EQ(row.kind, "group");
  EXPECT_TRUE(row.uuid.size() == 36);
  EXPECT_EQ(row.deleted_at, std::nullopt);
  EXPECT_EQ(must(list::get_list_by_uuid(conn(), row.uuid)), row);
}

TEST_F(Lists, NewListsGoAfterTheLastLiveSibling) {
  auto top = add("Top");  // after the seeded Inbox at 1000
  EXPECT_EQ(position(top), 2000);
  auto a = add("A", top);
  auto b = add("B", top);
  // Positions count per parent: the first child starts at 1000 whatever the top level has reached.
  EXPECT_EQ(position(a), 1000);
  EXPECT_EQ(position(b), 2000);
  must(list::delete_list(conn(), b, kOpTime));
  // A deleted sibling no longer counts. The last live child is A at 1000, so C gets 2000, the
  // position B had.
  EXPECT_EQ(position(add("C", top)), 2000);
  EXPECT_EQ(position(add("Top2")), 3000);
}

TEST_F(Lists, ParentMustExistButMayBeDeleted) {
  // The refusal comes from the database's foreign key, not from a check with its own message, and
  // leaves no row behind.
  EXPECT_EQ(error_of(list::add_task_list_with_kind(conn(), "x", 999, "list")),
            "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM lists"), 1);
  auto p = add("P");
  must(list::delete_list(conn(), p, kOpTime));
  // The deleted parent's row is still there, which is all the foreign key asks for.
  EXPECT_GT(add("child", p), 0);
}

TEST_F(Lists, RenameTrimsAndReadsReturnDeletedRows) {
  auto a = add("A");
  must(list::delete_list(conn(), a, kOpTime));
  // A rename reaches a deleted list and leaves it deleted. For an id of no row, as below, it
  // succeeds and changes nothing.
  must(list::rename_list(conn(), a, "  New name\n"));
  auto row = must(list::get_list(conn(), a));
  EXPECT_EQ(row.name, "New name");
  EXPECT_TRUE(row.deleted_at.has_value());
  must(list::rename_list(conn(), 999, "nobody"));
  EXPECT_EQ(error_of(list::get_list(conn(), 999)), "sqlite: Query returned no rows");
  EXPECT_EQ(error_of(list::get_list_by_uuid(conn(), "nope")), "sqlite: Query returned no rows");
  // Only the delete stamps a time, its own.
  EXPECT_EQ(count("SELECT COUNT(*) FROM lists WHERE updated_at IS NOT NULL"), 1);
  // The rename came after the delete, so it would have replaced this time if it stamped one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM lists WHERE updated_at = '2001-01-01 00:00:00.000'"), 1);
}

TEST_F(Lists, ListListsReturnsLiveListsOfAllDepthsByPosition) {
  auto g = add("G", std::nullopt, "group");  // 2000
  auto a = add("A", g);                       // 1000
  auto gone = add("gone");                    // 3000
  must(list::delete_list(conn(), gone, kOpTime));
  auto rows = must(list::list_lists(conn()));
  std::vector<std::int64_t> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[2], g);
  // A and the seeded list both sit at 1000, each first in its own group. The order between them is
  // left open, so both are accepted; G at 2000 must come last.
  EXPECT_TRUE((ids[0] == a && ids[1] == 1) || (ids[0] == 1 && ids[1] == a));
}

TEST_F(Lists, ReorderAmongSiblings) {
  for (const auto& tc : calyra_core::testing::kReorderCases) {
    SCOPED_TRACE(tc.name);
    // A new group for each case keeps the moves of earlier cases out of its positions.
    auto g = add("G", std::nullopt, "group");
    // Braced initialisers are evaluated left to right, so A, B and C are created in that order at
    // 1000, 2000 and 3000.
    std::int64_t ids[] = {add("A", g), add("B", g), add("C", g)};
    must(list::reorder_list(conn(), ids[tc.moved], ids[tc.target], tc.before));
    Placed expected;
    for (std::size_t k = 0; k < tc.expected.size(); ++k) {
      // The case lists indexes into ids in their final order. The entry at k must sit at (k + 1) *
      // 1000, so the third one is at 3000: a reorder renumbers the group.
      expected.emplace_back(ids[tc.expected[k]], static_cast<std::int64_t>(k + 1) * 1000);
    }
    EXPECT_EQ(children(g), expected);
  }
}

TEST_F(Lists, ReorderBreaksPositionTiesById) {
  auto g = add("G", std::nullopt, "group");
  auto a = add("A", g), b = add("B", g), x = add("X", g);
  // With all three at 500 the position says nothing, and the ids give the order A, B, X. Putting X
  // before A must then yield X, A, B, spread out again.
  execute("UPDATE lists SET position = 500 WHERE parent_id = " + std::to_string(g));
  must(list::reorder_list(conn(), x, a, true));
  EXPECT_EQ(children(g), (Placed{{x, 1000}, {a, 2000}, {b, 3000}}));
}

TEST_F(Lists, ReorderOntoAnotherParentReparentsAndRenumbersBothGroups) {
  auto g1 = add("G1", std::nullopt, "group");
  auto g2 = add("G2", std::nullopt, "group");
  auto a = add("A", g1), b = add("B", g1), c3 = add("C", g1);
  auto x = add("X", g2), y = add("Y", g2);
  // G2 held X and Y at 1000 and 2000. B goes in before Y and pushes it to 3000, while in G1 the
  // gap B leaves is closed and C drops from 3000 to 2000.
  must(list::reorder_list(conn(), b, y, true));
  EXPECT_EQ(parent(b), g2);
  EXPECT_EQ(children(g2), (Placed{{x, 1000}, {b, 2000}, {y, 3000}}));
  EXPECT_EQ(children(g1), (Placed{{a, 1000}, {c3, 2000}}));

  // Onto a top-level target the list becomes top-level.
  must(list::reorder_list(conn(), a, g1, false));
  EXPECT_EQ(parent(a), std::nullopt);
  // A lands right after G1, so G2 moves from 3000 to 4000.
  EXPECT_EQ(children(std::nullopt), (Placed{{1, 1000}, {g1, 2000}, {a, 3000}, {g2, 4000}}));
  EXPECT_EQ(children(g1), (Placed{{c3, 1000}}));
}

TEST_F(Lists, ReorderRefusals) {
  auto g = add("G", std::nullopt, "group");
  auto a = add("A", g);
  auto inner = add("Inner", a);
  auto gone = add("Gone", g);
  must(list::delete_list(conn(), gone, kOpTime));
  // A deleted target is refused with its own message, while an id of no row, further down, gives
  // the plain query error.
  EXPECT_EQ(error_of(list::reorder_list(conn(), a, gone, true)),
            "invalid argument: target sibling not found");
  // Placing G beside Inner would make it a child of A, which is itself a child of G. The check has
  // to climb from the target's parent, not just compare the two ids.
  EXPECT_EQ(error_of(list::reorder_list(conn(), g, inner, true)),
            "invalid argument: reorder_list: would create a cycle");
  EXPECT_EQ(error_of(list::reorder_list(conn(), g, 999, true)), "sqlite: Query returned no rows");
  // The refused calls must leave parents and positions as they were.
  EXPECT_EQ(parent(g), std::nullopt);
  EXPECT_EQ(parent(a), g);
  EXPECT_EQ(position(g), 2000);
  // A top-level target never makes a cycle.
  must(list::reorder_list(conn(), g, 1, true));
  EXPECT_EQ(children(std::nullopt), (Placed{{g, 1000}, {1, 2000}}));
}

TEST_F(Lists, MoveInto) {
  auto g = add("G", std::nullopt, "group");
  auto a = add("A", g), b = add("B", g), c3 = add("C", g);
  auto child = add("Child", a);
  auto h = add("H", std::nullopt, "group");
  auto h1 = add("H1", h);

  // Moving a list into itself is no error but does nothing, unlike a move into its own child,
  // which is refused.
  must(list::move_list_into(conn(), a, a));
  EXPECT_EQ(parent(a), g);
  EXPECT_EQ(error_of(list::move_list_into(conn(), a, child)),
            "invalid argument: move_list_into: would create a cycle");
  EXPECT_EQ(error_of(list::move_list_into(conn(), a, 999)), "sqlite: Query returned no rows");

  // Into the parent it has: to the end, the others keep their positions.
  must(list::move_list_into(conn(), a, g));
  // The last sibling was at 3000, so A goes to 4000. The gap at 1000 stays, because this case does
  // not renumber.
  EXPECT_EQ(children(g), (Placed{{b, 2000}, {c3, 3000}, {a, 4000}}));

  // Into another parent: last there, the old group renumbered.
  must(list::move_list_into(conn(), b, h));
  EXPECT_EQ(children(h), (Placed{{h1, 1000}, {b, 2000}}));
  // C and A were at 3000 and 4000 and are renumbered from 1000, since B left the group.
  EXPECT_EQ(children(g), (Placed{{c3, 1000}, {a, 2000}}));
  // A moved list takes its children along, as they point to it and not to its parent.
  EXPECT_EQ(parent(child), a);
}

TEST_F(Lists, DeleteMarksAndBlanksTheSubtreeWithItsSectionsAndTasks) {
  auto g = add("G", std::nullopt, "group");
  auto a = add("A", g);
  auto deep = add("Deep", a);
  auto sec = must(section::add_section(conn(), deep, "S"));
  // This section and the task called other belong to the seeded list, outside the deleted tree,
  // and must come through unmarked.
  auto kept_section = must(section::add_section(conn(), 1, "Kept"));
  auto t1 = must(task::add_task_with(conn(), a, "keep my title", std::nullopt, std::nullopt));
  must(task::set_task_notes(conn(), t1, "notes", kOpTime));
  auto t2 = add_task(deep, sec);
  auto early = add_task(deep);
  // A task deleted earlier must keep both its own time and its title when the list above it goes.
  execute("UPDATE tasks SET deleted_at = '2000-01-01 00:00:00' WHERE id = " + std::to_string(early));
  auto other = add_task(1);

  must(list::delete_list(conn(), g, kOpTime));
  for (auto id : {g, a, deep}) {
    const auto row = must(list::get_list(conn(), id));
    EXPECT_EQ(row.deleted_at, kOpTime) << id;
    EXPECT_EQ(row.name, "") << id;
  }
  // The three lists of the subtree are stamped and the seeded one is not.
  EXPECT_EQ(count("SELECT COUNT(*) FROM lists WHERE updated_at = '2001-01-01 00:00:00.000'"), 3);
  auto t = must(task::get_task(conn(), t1));
  EXPECT_EQ(t.deleted_at, kOpTime);
  EXPECT_EQ(t.title, "");
  EXPECT_EQ(t.notes, "");
  EXPECT_TRUE(must(task::get_task(conn(), t2)).deleted_at);
  EXPECT_EQ(must(task::get_task(conn(), early)).deleted_at, "2000-01-01 00:00:00");
  EXPECT_EQ(must(task::get_task(conn(), early)).title, "t");
  EXPECT_EQ(must(task::get_task(conn(), other)).deleted_at, std::nullopt);
  const auto gone = must(section::get_section(conn(), sec));
  EXPECT_EQ(gone.deleted_at, kOpTime);
  EXPECT_EQ(gone.name, "");
  EXPECT_EQ(must(section::get_section(conn(), kept_section)).deleted_at, std::nullopt);

  // Deleting again, or a missing list, still succeeds.
  must(list::delete_list(conn(), g, kOpTime));
  must(list::delete_list(conn(), 999, kOpTime));
}

TEST_F(Lists, CountsRollUpOneLevelAndSkipArchivedSections) {
  // The tree is G, then A, then B. A's own tasks that count are done, due, later and done_due:
  // four in total, two of them open. The task in the archived section, the archived one and the
  // deleted one are left out.
  auto g = add("G", std::nullopt, "group");
  auto a = add("A", g);
  auto b = add("B", a);
  auto empty = add("Empty");
  auto sec = must(section::add_section(conn(), a, "S"));
  add_task(b);                                               // open, B
  auto done = add_task(a);                                   // completed, A
  must(task::set_task_completed(conn(), done, true, std::nullopt, kOpTime));
  add_task(a, sec);                                          // in an archived section
  must(task::add_task_with(conn(), a, "due", std::nullopt, "2024-05-01"));
  must(task::add_task_with(conn(), a, "later", std::nullopt, "2024-06-01"));
  auto archived = add_task(a);
  must(task::set_task_archived(conn(), archived, true, kOpTime));
  auto deleted = add_task(a);
  must(task::delete_task(conn(), deleted, kOpTime));
  auto gone = add("Gone");
  add_task(gone);
  must(list::delete_list(conn(), gone, kOpTime));
  // Completed and due before the date asked for below, so it shows that due counts take open tasks
  // only.
  auto done_due = must(task::add_task_with(conn(), a, "done due", std::nullopt, "2024-04-01"));
  must(task::set_task_completed(conn(), done_due, true, std::nullopt, kOpTime));
  must(section::set_section_archived(conn(), sec, true, kOpTime));

  using Pair = list::OpenAndTotal;
  auto counts = must(list::task_counts(conn()));
  // Sorting into a map makes the comparison independent of the order in which the counts are
  // returned. A list without tasks has an entry of zeros, a deleted list has none.
  std::map<std::int64_t, Pair> sorted(counts.begin(), counts.end());
  // A's own tasks are (2 open, 4 total); B's one task rolls into A but not
  // on into G, which gets only A's own tasks.
  EXPECT_EQ(sorted, (std::map<std::int64_t, Pair>{
                        {1, {0, 0}}, {g, {2, 4}}, {a, {3, 5}}, {b, {1, 1}}, {empty, {0, 0}}}));
  auto open = must(list::open_task_counts(conn()));
  EXPECT_EQ(open.at(a), 3);
  EXPECT_EQ(open.at(g), 2);
  EXPECT_EQ(open.at(b), 1);
  EXPECT_FALSE(open.contains(gone));
  // The date is inclusive: the task due on 2024-05-01 counts and the one of 2024-06-01 does not. G
  // gets the same 1 from its child A.
  auto due_counts = must(list::due_task_counts(conn(), "2024-05-01"));
  EXPECT_EQ(due_counts.at(a), 1);
  EXPECT_EQ(due_counts.at(g), 1);
  EXPECT_EQ(due_counts.at(empty), 0);

  must(section::set_section_archived(conn(), sec, false, kOpTime));
  // Nothing was lost while the section was archived: its open task counts again and takes A from 3
  // to 4.
  EXPECT_EQ(must(list::open_task_counts(conn())).at(a), 4);
}

TEST_F(Lists, TwoListCycleFromSyncEndsEveryWalk) {
  auto a = add("A");
  auto b = add("B");
  auto third = add("Third");
  auto ta = add_task(a);
  auto tb = add_task(b);
  // Written by SQL because the move functions refuse such a loop. The functions called from here
  // on must still come to an end on it.
  execute("UPDATE lists SET parent_id = " + std::to_string(b) + " WHERE id = " + std::to_string(a) +
          "; UPDATE lists SET parent_id = " + std::to_string(a) + " WHERE id = " + std::to_string(b));
  // A's uuid is the smaller: the readers break the loop there, A on top.
  execute("UPDATE lists SET uuid = 'loop-a' WHERE id = " + std::to_string(a) +
          "; UPDATE lists SET uuid = 'loop-b' WHERE id = " + std::to_string(b));

  // The walk up from A loops back without meeting Third, so the move goes ahead.
  must(list::move_list_into(conn(), third, a));
  EXPECT_EQ(parent(third), a);
  // Moving A under B would close the loop again: refused.
  EXPECT_EQ(error_of(list::move_list_into(conn(), a, b)),
            "invalid argument: move_list_into: would create a cycle");
  auto lone = add("Lone");
  must(list::reorder_list(conn(), lone, third, true));
  // Taking the target's parent also means climbing through the loop, and that walk has to stop as
  // well.
  EXPECT_EQ(parent(lone), a);

  // With A on top, B counts as its child, so A shows its own task and B's. B shows only its own,
  // which keeps the loop from being counted in both directions.
  EXPECT_EQ(must(task::list_tasks(conn(), a)).size(), 2u);
  EXPECT_EQ(must(list::task_counts(conn())).at(a).second, 1 + 1);
  EXPECT_EQ(must(task::list_tasks(conn(), b)).size(), 1u);
  EXPECT_EQ(must(list::task_counts(conn())).at(b).second, 1);

  // The walk down from B reaches A through the loop, then Third and Lone below A, and must not
  // start over at B.
  must(list::delete_list(conn(), b, kOpTime));
  for (auto id : {a, b, third, lone}) EXPECT_TRUE(must(list::get_list(conn(), id)).deleted_at) << id;
  EXPECT_TRUE(must(task::get_task(conn(), ta)).deleted_at);
  EXPECT_TRUE(must(task::get_task(conn(), tb)).deleted_at);
}

}  // namespace
