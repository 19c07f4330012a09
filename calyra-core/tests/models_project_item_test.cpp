/*
 * Tests project items, the tree of tasks inside a project, by writing through project_item and
 * reading rows back with get(). SetUp creates the project that add() puts items in; add_to()
 * reaches other projects. Moves walk up from the new parent to keep the tree free of cycles, and
 * deletes walk down and also mark the links that touch a removed item. Broken parents and cycles
 * are stored with SQL, since move_item refuses to create them. Where a test must prove that a row
 * was or was not written, it first sets an old updated_at.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/project.h"
#include "calyra_core/models/project_item.h"
#include "calyra_core/models/project_link.h"
#include "calyra_core/uuid.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

// Shared by the tests below, since self, descendant and cycle cases all end in this one error.
constexpr const char* kSubtree = "invalid argument: cannot move an item into its own subtree";

class ProjectItemTest : public calyra_core::testing::DbTest {
 protected:
  // The id is kept in project_ so that add() can leave the project out.
  void SetUp() override { project_ = must(project::add_project(conn(), "plan")); }

  std::int64_t add(std::string_view name, std::optional<std::int64_t> parent = std::nullopt,
                   std::optional<std::int64_t> position = std::nullopt, std::int64_t percent = 0) {
    return add_to(project_, name, parent, position, percent);
  }
  std::int64_t add_to(std::int64_t project_id, std::string_view name, std::optional<std::int64_t> parent = {},
                      std::optional<std::int64_t> position = {}, std::int64_t percent = 0) {
    // The first empty argument leaves the uuid to be generated; the next two leave the dates
    // unset, and the item is no milestone. A caller that needs other values calls add_item
    // directly.
    return must(project_item::add_item(conn(), std::nullopt, project_id, parent, name, std::nullopt, std::nullopt,
                                       false, percent, position));
  }
  // Deleted items are returned too, which live() below relies on to read deleted_at.
  project_item::ProjectItem get(std::int64_t id) { return must(project_item::get_item(conn(), id)); }
  bool live(std::int64_t id) { return !get(id).deleted_at.has_value(); }
  bool link_live(std::int64_t id) { return !must(project_link::get_link(conn(), id)).deleted_at.has_value(); }
  // Timestamps from long ago, so that a write shows in updated_at.
  void age(std::int64_t id) {
    // Ordinary writes in a test may fall too close together to compare. With this old value in
    // place, any change of updated_at stands out.
    must(conn().execute("UPDATE project_items SET updated_at = ?1 WHERE id = ?2", {kLongAgo, id}));
  }
  std::int64_t project_ = 0;
};

TEST_F(ProjectItemTest, AddStoresFieldsAndDefaults) {
  std::string uuid = new_uuid();
  auto id = must(project_item::add_item(conn(), uuid, project_, std::nullopt, "  Design \u3000", "2024-03-01",
                                        "2024-02-01", true, 40, 7));
  auto it = get(id);
  EXPECT_EQ(it.uuid, uuid);
  EXPECT_EQ(it.project_id, project_);
  EXPECT_EQ(it.parent_id, std::nullopt);
  // The trailing ideographic space (U+3000) is trimmed like an ordinary one.
  EXPECT_EQ(it.name, "Design");
  // Dates are stored unchecked, even out of order.
  EXPECT_EQ(it.start_date, "2024-03-01");
  EXPECT_EQ(it.end_date, "2024-02-01");
  EXPECT_TRUE(it.is_milestone);
  EXPECT_EQ(it.percent_complete, 40);
  EXPECT_FALSE(it.not_applicable);
  EXPECT_EQ(it.notes, "");
  EXPECT_EQ(it.position, 7);
  EXPECT_EQ(must(project_item::get_item_by_uuid(conn(), uuid)).id, id);

  auto fresh = get(add("   "));
  EXPECT_TRUE(is_canonical_uuid(fresh.uuid));
  EXPECT_EQ(fresh.name, "");

  // A taken uuid is a plain database error here, so a caller cannot repeat an add and get the
  // existing item back.
  auto dup = project_item::add_item(conn(), uuid, project_, std::nullopt, "again", std::nullopt, std::nullopt,
                                    false, 0, std::nullopt);
  EXPECT_EQ(error_of(dup), "sqlite: UNIQUE constraint failed: project_items.uuid");
  EXPECT_EQ(error_of(project_item::get_item(conn(), 999)), "sqlite: Query returned no rows");
}

TEST_F(ProjectItemTest, PositionsAreNumberedPerSiblingGroup) {
  auto top = add("top");
  auto c1 = add("c1", top);
  auto c2 = add("c2", top);
  auto doomed = add("doomed", top);
  must(project_item::delete_item(conn(), doomed, kOpTime));
  EXPECT_EQ(get(c1).position, 1000);
  EXPECT_EQ(get(c2).position, 2000);
  EXPECT_EQ(get(add("c3", top)).position, 3000);  // deleted siblings do not count
  EXPECT_EQ(get(add("top2")).position, 2000);     // top level counts top-level rows only
  // Top-level items of another project form their own group, so numbering starts at 1000 again.
  EXPECT_EQ(get(add_to(must(project::add_project(conn(), "other")), "first")).position, 1000);
  // A given position is kept, even when a sibling holds it.
  EXPECT_EQ(get(add("same", top, 1000)).position, 1000);
}

TEST_F(ProjectItemTest, PercentIsClampedByEveryWriter) {
  struct Case {
    std::int64_t given, stored;
  } cases[] = {{150, 100}, {-5, 0}, {0, 0}, {100, 100}, {37, 37}};
  for (auto c : cases) {
    SCOPED_TRACE(c.given);
    auto id = add("x", std::nullopt, std::nullopt, c.given);
    EXPECT_EQ(get(id).percent_complete, c.stored);
    // Moves the value to 50 first. For a given 150 the add already stored 100, so without this
    // step a setter that did nothing would still pass.
    must(project_item::set_percent_complete(conn(), id, 50, kOpTime));
    must(project_item::set_percent_complete(conn(), id, c.given, kOpTime));
    EXPECT_EQ(get(id).percent_complete, c.stored);
    // This setter writes the percentage only when one is given, so it needs its own clamping and
    // the same reset to 50.
    must(project_item::set_not_applicable(conn(), id, true, 50, kOpTime));
    must(project_item::set_not_applicable(conn(), id, true, c.given, kOpTime));
    EXPECT_EQ(get(id).percent_complete, c.stored);
    EXPECT_TRUE(get(id).not_applicable);
  }
}

TEST_F(ProjectItemTest, NotApplicableWithoutPercentKeepsPercent) {
  auto id = add("x", std::nullopt, std::nullopt, 60);
  age(id);
  must(project_item::set_not_applicable(conn(), id, true, std::nullopt, kOpTime));
  EXPECT_TRUE(get(id).not_applicable);
  EXPECT_EQ(get(id).percent_complete, 60);
  // Leaving the percentage out still counts as a write of the flag, which the newer updated_at
  // shows.
  EXPECT_NE(get(id).updated_at, kLongAgo);
  must(project_item::set_not_applicable(conn(), id, false, std::nullopt, kOpTime));
  EXPECT_FALSE(get(id).not_applicable);
}

TEST_F(ProjectItemTest, EditsStoreTheirValues) {
  auto id = add("x");
  must(project_item::rename_item(conn(), id, "\n Renamed \t", kOpTime));
  // Notes keep their outer spaces, unlike the name, which is trimmed even when renamed.
  must(project_item::set_item_notes(conn(), id, "  keep my spaces  ", kOpTime));
  must(project_item::set_item_dates(conn(), id, "2024-01-01", "2024-01-05", true, kOpTime));
  must(project_item::set_item_position(conn(), id, -3, kOpTime));
  auto it = get(id);
  EXPECT_EQ(it.name, "Renamed");
  EXPECT_EQ(it.notes, "  keep my spaces  ");
  EXPECT_EQ(it.start_date, "2024-01-01");
  EXPECT_EQ(it.end_date, "2024-01-05");
  EXPECT_TRUE(it.is_milestone);
  EXPECT_EQ(it.position, -3);

  // The dates are replaced as a set with the milestone flag: an empty value clears a date and does
  // not keep it.
  must(project_item::set_item_dates(conn(), id, std::nullopt, std::nullopt, false, kOpTime));
  EXPECT_EQ(get(id).start_date, std::nullopt);
  EXPECT_EQ(get(id).end_date, std::nullopt);
  EXPECT_FALSE(get(id).is_milestone);
  // A missing id changes nothing and succeeds.
  must(project_item::rename_item(conn(), 999, "nobody", kOpTime));
}

TEST_F(ProjectItemTest, ListIsFlatByPositionThenUuid) {
  auto a = add("a", std::nullopt, 2000);
  auto child = add("child", a, 1000);
  auto gone = add("gone", std::nullopt, 500);
  must(project_item::delete_item(conn(), gone, kOpTime));
  // Fixes the uuids so that the tie at 2000 has a known winner: twin starts with zeros and a with
  // f, although a was added first.
  must(conn().execute("UPDATE project_items SET uuid = 'ffffffff-0000-4000-8000-000000000000' WHERE id = ?1",
                      {a}));
  auto twin = add("twin", std::nullopt, 2000);
  must(conn().execute("UPDATE project_items SET uuid = '00000000-0000-4000-8000-000000000000' WHERE id = ?1",
                      {twin}));
  add_to(must(project::add_project(conn(), "other")), "elsewhere");

  // The child at 1000 comes before its own parent at 2000, so a caller that builds a tree cannot
  // expect parents first. The deleted item at 500 and the item of the other project do not appear.
  EXPECT_EQ(calyra_core::testing::ids_of(must(project_item::list_items(conn(), project_))),
            (std::vector<std::int64_t>{child, twin, a}));
}

TEST_F(ProjectItemTest, MoveRefusalsWriteNothing) {
  auto root = add("root");
  auto child = add("child", root);
  auto grandchild = add("grandchild", child);
  auto foreign = add_to(must(project::add_project(conn(), "other")), "foreign");
  // Gives root a known old time, so that even a write which left the parent as it was would show.
  age(root);

  struct Case {
    std::int64_t id, parent;
    const char* error;
  } cases[] = {
      {root, root, kSubtree},
      {root, child, kSubtree},
      {root, grandchild, kSubtree},
      {root, foreign, "invalid argument: cannot move an item into another project"},
      {root, 999, "sqlite: Query returned no rows"},
      {999, root, "sqlite: Query returned no rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent);
    // Root is checked after each case, including the last one, where it is the intended parent and
    // the unknown id is the item to move.
    EXPECT_EQ(error_of(project_item::move_item(conn(), c.id, c.parent, 5, kOpTime)), c.error);
    EXPECT_EQ(get(root).parent_id, std::nullopt);
    EXPECT_EQ(get(root).updated_at, kLongAgo);
  }
}

TEST_F(ProjectItemTest, MoveWritesParentAndPosition) {
  auto a = add("a");
  auto b = add("b");
  auto child = add("child", a);
  // The chain is now b, child, a from the bottom up; the steps below build on it.
  must(project_item::move_item(conn(), b, child, 4500, kOpTime));
  EXPECT_EQ(get(b).parent_id, child);
  EXPECT_EQ(get(b).position, 4500);
  // A deleted parent is accepted; the walk reads deleted rows too.
  must(project_item::delete_item(conn(), a, kOpTime));
  auto c = add("c");
  must(project_item::move_item(conn(), c, b, 10, kOpTime));
  EXPECT_EQ(get(c).parent_id, b);
  // The walk goes c, b, child and reaches a. Three of these are linked through deleted rows, so
  // skipping deleted rows would miss the cycle.
  EXPECT_EQ(error_of(project_item::move_item(conn(), a, c, 1, kOpTime)), kSubtree);

  // To the top level nothing is checked, not even the id.
  must(project_item::move_item(conn(), b, std::nullopt, 300, kOpTime));
  EXPECT_EQ(get(b).parent_id, std::nullopt);
  EXPECT_EQ(get(b).position, 300);
  must(project_item::move_item(conn(), 999, std::nullopt, 1, kOpTime));
}

TEST_F(ProjectItemTest, MoveFailsOnBrokenAncestorChain) {
  auto a = add("a");
  auto b = add("b");
  // A parent id naming no row, as a half-applied sync could leave it.
  must(conn().execute_batch("PRAGMA foreign_keys = OFF"));
  // With enforcement on, the foreign key would reject 777, so it is switched off for this one
  // statement.
  must(conn().execute("UPDATE project_items SET parent_id = 777 WHERE id = ?1", {b}));
  must(conn().execute_batch("PRAGMA foreign_keys = ON"));
  // The walk reads b, then looks for 777 and finds no row. The move fails there; a broken chain is
  // not taken to mean the top level.
  EXPECT_EQ(error_of(project_item::move_item(conn(), a, b, 1, kOpTime)), "sqlite: Query returned no rows");
}

TEST_F(ProjectItemTest, DeleteMarksSubtreeAndTouchingLinksOnly) {
  auto root = add("root");
  auto child = add("child", root);
  auto grandchild = add("grandchild", child);
  auto early = add("early", child);
  // Marks one item earlier, so the delete below must pass it by and leave both its time and its
  // name alone.
  must(conn().execute("UPDATE project_items SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2", {kLongAgo, early}));
  auto other1 = add("other1");
  auto other2 = add("other2");
  auto into = must(project_link::add_link(conn(), other1, grandchild, 0));
  auto out_of = must(project_link::add_link(conn(), child, other2, 0));
  // The three links to be removed cover each way of touching the subtree: only the end inside,
  // only the start inside, and both.
  auto inside = must(project_link::add_link(conn(), root, grandchild, 0));
  auto unrelated = must(project_link::add_link(conn(), other1, other2, 0));

  // The items were added without dates, so these are set first to make the later clearing visible.
  must(conn().execute("UPDATE project_items SET start_date = '2026-01-05', end_date = '2026-01-09' WHERE id = ?1",
                      {grandchild}));
  must(project_item::delete_item(conn(), root, kOpTime));

  for (auto id : {root, child, grandchild}) EXPECT_FALSE(live(id)) << id;
  for (auto id : {other1, other2}) EXPECT_TRUE(live(id)) << id;
  for (auto id : {into, out_of, inside}) EXPECT_FALSE(link_live(id)) << id;
  EXPECT_TRUE(link_live(unrelated));
  EXPECT_EQ(get(early).deleted_at, kLongAgo);
  EXPECT_EQ(get(early).updated_at, kLongAgo);
  // Blanked: the name and the dates.
  EXPECT_EQ(get(grandchild).name, "");
  EXPECT_EQ(get(grandchild).start_date, std::nullopt);
  EXPECT_EQ(get(grandchild).end_date, std::nullopt);
  EXPECT_EQ(get(early).name, "early");
}

TEST_F(ProjectItemTest, DeleteOfDeletedItemStillMarksLiveChildren) {
  auto parent = add("parent");
  auto child = add("child", parent);
  must(conn().execute("UPDATE project_items SET deleted_at = ?1 WHERE id = ?2", {kLongAgo, parent}));
  must(project_item::delete_item(conn(), parent, kOpTime));
  EXPECT_FALSE(live(child));
  EXPECT_EQ(get(parent).deleted_at, kLongAgo);
  // An unknown id has nothing to mark, and that counts as success.
  must(project_item::delete_item(conn(), 999, kOpTime));
}

TEST_F(ProjectItemTest, FailedDeleteMarksNothing) {
  auto a = add("a");
  auto b = add("b", a);
  auto link = must(project_link::add_link(conn(), a, b, 0));
  // The trigger fires only when deleted_at is written on an item, so the adds above and other
  // edits are not affected.
  must(conn().execute_batch(
      "CREATE TRIGGER refuse_item_update BEFORE UPDATE OF deleted_at ON project_items "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_EQ(error_of(project_item::delete_item(conn(), a, kOpTime)), "sqlite: refused");
  EXPECT_TRUE(conn().is_autocommit());
  // Whichever of links and items is marked first, the refusal undoes the whole delete, so the link
  // is still live.
  EXPECT_TRUE(link_live(link));
}

// Parent ids also arrive from other devices unchecked; a stored cycle must not
// make either walk run forever.
TEST_F(ProjectItemTest, WalksEndOnStoredParentCycle) {
  auto a = add("a");
  auto b = add("b");
  auto outside = add("outside");
  // The two updates make a and b each other's parent. Direct SQL is needed because move_item would
  // refuse the second one.
  must(conn().execute("UPDATE project_items SET parent_id = ?1 WHERE id = ?2", {b, a}));
  must(conn().execute("UPDATE project_items SET parent_id = ?1 WHERE id = ?2", {a, b}));
  // The link starts at an item outside the cycle, so the delete has to reach b to find it.
  auto link = must(project_link::add_link(conn(), outside, b, 0));

  // Into the cycle, from one of its members: the walk meets the moved item.
  EXPECT_EQ(error_of(project_item::move_item(conn(), a, b, 1, kOpTime)), kSubtree);
  // From outside: the walk goes round once and stops; no new cycle is made.
  must(project_item::move_item(conn(), outside, a, 1, kOpTime));
  EXPECT_EQ(get(outside).parent_id, a);

  // By now outside is a child of a, so it is a descendant as well and is marked along with the
  // cycle.
  must(project_item::delete_item(conn(), a, kOpTime));
  for (auto id : {a, b, outside}) EXPECT_FALSE(live(id)) << id;
  EXPECT_FALSE(link_live(link));
}

}  // namespace
