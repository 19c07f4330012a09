/*
 * Checks the reading_list model and how deleting a list acts on its saved pages. Lists are added,
 * renamed, positioned and looked up by id or uuid, and the pages serve to show which rows a delete
 * reaches. The delete tests first set times to a known old value with plain SQL, then compare them
 * after the call. A trigger that refuses the list update shows that a failed delete leaves the
 * page unmarked.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/reading_list.h"
#include "calyra_core/models/saved_page.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

class ReadingListTest : public calyra_core::testing::DbTest {
 protected:
  saved_page::SavedPage page(std::int64_t id) { return must(saved_page::get(conn(), id)); }
};

TEST_F(ReadingListTest, AddTrimsAndPositionsAmongLiveLists) {
  auto a = must(reading_list::add(conn(), "  Later \u2003"));
  // Both names are "Later" after trimming, and the second add still succeeds: list names need not
  // be unique.
  auto b = must(reading_list::add(conn(), "Later"));
  EXPECT_EQ(must(reading_list::get(conn(), a)).name, "Later");
  EXPECT_EQ(must(reading_list::get(conn(), a)).position, 1000);
  EXPECT_EQ(must(reading_list::get(conn(), b)).position, 2000);
  EXPECT_EQ(must(reading_list::get(conn(), must(reading_list::add(conn(), " \t")))).name, "");

  // b sits at 2000, below the blank list at 3000, so removing it leaves a gap and does not change
  // the next position.
  must(reading_list::delete_(conn(), b, kOpTime));
  auto c = must(reading_list::add(conn(), "c"));
  EXPECT_EQ(must(reading_list::get(conn(), c)).position, 4000);  // after the blank one at 3000
  auto listed = must(reading_list::list(conn()));
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].id, a);
  // The order is by position: a at 1000, the blank list at 3000, c at 4000.
  EXPECT_EQ(listed[2].id, c);
  auto deleted = must(reading_list::get_by_uuid(conn(), must(reading_list::get(conn(), b)).uuid));
  EXPECT_TRUE(deleted.deleted_at.has_value());
}

TEST_F(ReadingListTest, NextPositionReusesADeletedLastPosition) {
  must(reading_list::add(conn(), "a"));
  auto b = must(reading_list::add(conn(), "b"));
  must(reading_list::delete_(conn(), b, kOpTime));
  // Here the deleted list was the last one. The highest live position drops to 1000, so the new
  // list gets 2000, the place b had.
  EXPECT_EQ(must(reading_list::get(conn(), must(reading_list::add(conn(), "c")))).position, 2000);
}

TEST_F(ReadingListTest, RenameAndLookupOfMissingRows) {
  auto id = must(reading_list::add(conn(), "x"));
  must(reading_list::rename(conn(), id, " y ", kOpTime));
  EXPECT_EQ(must(reading_list::get(conn(), id)).name, "y");
  must(reading_list::rename(conn(), 999, "z", kOpTime));
  must(reading_list::delete_(conn(), 999, kOpTime));
  EXPECT_EQ(error_of(reading_list::get(conn(), 999)), "sqlite: Query returned no rows");
  EXPECT_EQ(error_of(reading_list::get_by_uuid(conn(), "nope")), "sqlite: Query returned no rows");
}

TEST_F(ReadingListTest, DeleteMarksLivePagesButNotTheListsUpdateTime) {
  auto list = must(reading_list::add(conn(), "list"));
  auto other = must(reading_list::add(conn(), "other"));
  auto p1 = must(saved_page::add(conn(), list, "https://a", "a"));
  auto p2 = must(saved_page::add(conn(), list, "https://b", "b"));
  auto early = must(saved_page::add(conn(), list, "https://c", "c"));
  auto elsewhere = must(saved_page::add(conn(), other, "https://d", "d"));
  // This page counts as deleted before the list is, so both of its times must survive.
  must(conn().execute("UPDATE saved_pages SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2", {kLongAgo, early}));
  // The times set by add could fall in the same second as the delete. Moving them to the past
  // makes a new stamp recognisable.
  must(conn().execute("UPDATE saved_pages SET updated_at = ?1 WHERE id IN (?2, ?3)", {kLongAgo, p1, p2}));
  must(conn().execute("UPDATE reading_lists SET updated_at = ?1 WHERE id = ?2", {kLongAgo, list}));

  must(reading_list::delete_(conn(), list, kOpTime));

  auto l = must(reading_list::get(conn(), list));
  ASSERT_TRUE(l.deleted_at.has_value());
  // The list gets its deletion mark and loses its name, but its updated_at stays. The pages below
  // behave differently: theirs moves.
  EXPECT_EQ(l.updated_at, kLongAgo);
  EXPECT_EQ(l.name, "");
  for (auto id : {p1, p2}) {
    auto p = page(id);
    ASSERT_TRUE(p.deleted_at.has_value());
    // The page's deletion and update times are one and the same value.
    EXPECT_EQ(p.updated_at, *p.deleted_at);
    EXPECT_NE(p.updated_at, kLongAgo);
  }
  EXPECT_EQ(page(early).deleted_at, kLongAgo);
  EXPECT_EQ(page(early).updated_at, kLongAgo);
  EXPECT_FALSE(page(elsewhere).deleted_at.has_value());
  // The live pages are blanked, the one deleted before kept.
  EXPECT_EQ(page(p1).url, "");
  EXPECT_EQ(page(p1).title, "");
  EXPECT_EQ(page(early).url, "https://c");
}

TEST_F(ReadingListTest, DeletingADeletedListStillMarksItsLivePages) {
  auto list = must(reading_list::add(conn(), "list"));
  must(reading_list::delete_(conn(), list, kOpTime));
  // Moves the first mark into the past, so the last check can tell whether the second delete
  // replaced it.
  must(conn().execute("UPDATE reading_lists SET deleted_at = ?1 WHERE id = ?2", {kLongAgo, list}));
  auto late = must(saved_page::add(conn(), list, "https://late", ""));  // a deleted list still takes pages
  // The list's own mark does not end the call early: pages added since the first delete are still
  // marked.
  must(reading_list::delete_(conn(), list, kOpTime));
  EXPECT_TRUE(page(late).deleted_at.has_value());
  EXPECT_EQ(must(reading_list::get(conn(), list)).deleted_at, kLongAgo);
}

TEST_F(ReadingListTest, FailedDeleteMarksNothing) {
  auto list = must(reading_list::add(conn(), "list"));
  auto p = must(saved_page::add(conn(), list, "https://a", "a"));
  must(conn().execute_batch(
      "CREATE TRIGGER refuse_list_update BEFORE UPDATE ON reading_lists BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // The trigger rejects the change to the list row, and the error comes through with the trigger's
  // text.
  EXPECT_EQ(error_of(reading_list::delete_(conn(), list, kOpTime)), "sqlite: refused");
  EXPECT_TRUE(conn().is_autocommit());
  // The page must be live again or still live: a list that was not deleted may not lose its pages.
  EXPECT_FALSE(page(p).deleted_at.has_value());
}

}  // namespace
