/*
 * Checks the saved_page model: adding and trimming, moving between lists, completing, archiving,
 * deleting, and the queries that list, count or select pages by date. The fixture supplies two
 * lists, and add_at gives a page a fixed creation time so that the expected order is known. Query
 * results are mostly compared as id sequences, so both the choice of rows and their order are
 * tested. Completion, archiving and deletion are separate states, and the tests combine them to
 * show which query looks at which.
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
using calyra_core::testing::ids_of;
using calyra_core::testing::must;

namespace {

using Ids = std::vector<std::int64_t>;

class SavedPageTest : public calyra_core::testing::DbTest {
 protected:
  void SetUp() override {
    list_ = must(reading_list::add(conn(), "list"));
    other_ = must(reading_list::add(conn(), "other"));
  }
  saved_page::SavedPage page(std::int64_t id) { return must(saved_page::get(conn(), id)); }
  // A page of `list` created at `created_at`.
  std::int64_t add_at(std::int64_t list, std::string_view created_at) {
    auto id = must(saved_page::add(conn(), list, "https://example.org", "t"));
    // The add call takes no creation time, so it is written afterwards. Without fixed times, pages
    // made in the same second could not be told apart by date.
    must(conn().execute("UPDATE saved_pages SET created_at = ?1 WHERE id = ?2", {created_at, id}));
    return id;
  }
  // Counts deleted pages as well, so it shows whether a refused add left any row behind.
  std::int64_t row_count() { return conn().query_row<std::int64_t>("SELECT COUNT(*) FROM saved_pages").value(); }
  std::int64_t list_ = 0, other_ = 0;
};

TEST_F(SavedPageTest, AddTrimsAndTakesDefaults) {
  auto id = must(saved_page::add(conn(), list_, " \thttps://example.org/a \n", "  Title  "));
  auto p = page(id);
  EXPECT_EQ(p.reading_list_id, list_);
  EXPECT_EQ(p.url, "https://example.org/a");
  EXPECT_EQ(p.title, "Title");
  EXPECT_EQ(p.excerpt, "");
  EXPECT_FALSE(p.completed);
  EXPECT_EQ(p.content_status, "pending");
  EXPECT_EQ(p.completed_at, std::nullopt);
  EXPECT_EQ(p.archived_at, std::nullopt);
  EXPECT_EQ(p.content_size_bytes, std::nullopt);
  EXPECT_EQ(p.favicon, std::nullopt);
  EXPECT_EQ(must(saved_page::get_by_uuid(conn(), p.uuid)).id, id);

  // Not parsed, may repeat, and the title may be empty.
  must(saved_page::add(conn(), list_, "not a url", ""));
  must(saved_page::add(conn(), list_, "not a url", ""));
  EXPECT_EQ(error_of(saved_page::get(conn(), 999)), "sqlite: Query returned no rows");
}

TEST_F(SavedPageTest, RefusedAddsAndMovesWriteNothing) {
  // The text is not empty until it has been trimmed, so the check for an empty url has to come
  // after trimming.
  EXPECT_EQ(error_of(saved_page::add(conn(), list_, " \u00a0\t", "t")), "invalid argument: url cannot be empty");
  // This refusal comes from the database constraint. SQLite enforces foreign keys per connection,
  // so the test depends on the connection having them switched on.
  EXPECT_EQ(error_of(saved_page::add(conn(), 999, "https://a", "t")), "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(row_count(), 0);

  auto id = must(saved_page::add(conn(), list_, "https://a", "t"));
  EXPECT_EQ(error_of(saved_page::move_to_list(conn(), id, 999, kOpTime)), "sqlite: FOREIGN KEY constraint failed");
  // The refused move leaves the page in its first list.
  EXPECT_EQ(page(id).reading_list_id, list_);
  // A deleted list is still a row, so it is accepted.
  must(reading_list::delete_(conn(), other_, kOpTime));
  must(saved_page::move_to_list(conn(), id, other_, kOpTime));
  EXPECT_EQ(page(id).reading_list_id, other_);
}

TEST_F(SavedPageTest, ListsAreNewestFirstWithArchivedLast) {
  auto old_page = add_at(list_, "2024-01-01 10:00:00");
  // The twins share a creation time. The expected order puts twin2 first, so the one added later
  // wins a tie.
  auto twin1 = add_at(list_, "2024-01-02 10:00:00");
  auto twin2 = add_at(list_, "2024-01-02 10:00:00");
  // Newer than the other pages that stay live, so only its archived state can push it to the end
  // of a list.
  auto archived_new = add_at(list_, "2024-02-01 10:00:00");
  auto completed = add_at(list_, "2024-01-03 10:00:00");
  auto gone = add_at(list_, "2024-03-01 10:00:00");
  auto elsewhere = add_at(other_, "2024-01-05 10:00:00");
  must(saved_page::set_archived(conn(), archived_new, true, kOpTime));
  must(saved_page::set_completed(conn(), completed, true, std::nullopt, kOpTime));
  must(saved_page::delete_(conn(), gone, kOpTime));

  // Across lists the archived page gets no special place: its date, 1 February, puts it first. The
  // deleted page is newer still but is left out.
  EXPECT_EQ(ids_of(must(saved_page::list_all(conn()))),
            (Ids{archived_new, elsewhere, completed, twin2, twin1, old_page}));
  EXPECT_EQ(ids_of(must(saved_page::list_for_list(conn(), list_))), (Ids{completed, twin2, twin1, old_page}));
  // Passing false gives the same result as list_for_list, without archived pages.
  EXPECT_EQ(ids_of(must(saved_page::list_for_list_with(conn(), list_, false))),
            (Ids{completed, twin2, twin1, old_page}));
  // With true the archived page is included, but after the others in spite of its newer date.
  EXPECT_EQ(ids_of(must(saved_page::list_for_list_with(conn(), list_, true))),
            (Ids{completed, twin2, twin1, old_page, archived_new}));
}

TEST_F(SavedPageTest, CreatedRangeIsHalfOpenAndCompletedRangeClosed) {
  // at_from and at_to sit exactly on the two bounds used below: the start is included and the end
  // is not.
  auto at_from = add_at(list_, "2024-05-01 00:00:00");
  auto inside = add_at(other_, "2024-05-15 12:00:00");
  auto at_to = add_at(list_, "2024-06-01 00:00:00");
  // Its date lies inside the range, so its absence from the results shows that archived pages are
  // left out.
  auto archived = add_at(list_, "2024-05-10 00:00:00");
  auto before = add_at(list_, "2024-04-30 23:59:59");
  must(saved_page::set_archived(conn(), archived, true, kOpTime));

  // Not limited to one list: inside belongs to other_. The expected ids run from oldest to newest,
  // the opposite of the list queries.
  EXPECT_EQ(ids_of(must(saved_page::list_created_in_range(conn(), "2024-05-01 00:00:00", "2024-06-01 00:00:00"))),
            (Ids{at_from, inside}));
  // A bare date sorts before every time of its day.
  EXPECT_EQ(ids_of(must(saved_page::list_created_in_range(conn(), "2024-04-30", "2024-05-01"))), (Ids{before}));

  // Completion dates on both bounds, 1 May and 31 May, must be found, unlike the creation range
  // with its open end.
  must(saved_page::set_completed(conn(), at_from, true, std::string("2024-05-01"), kOpTime));
  must(saved_page::set_completed(conn(), at_to, true, std::string("2024-05-31"), kOpTime));
  // Completed on 10 May, within the range, but archived, so it is not expected in the result. The
  // next page misses the start by one day.
  must(saved_page::set_completed(conn(), archived, true, std::string("2024-05-10"), kOpTime));
  must(saved_page::set_completed(conn(), before, true, std::string("2024-04-30"), kOpTime));
  // The flag is not consulted, only the date.
  must(conn().execute("UPDATE saved_pages SET completed_at = '2024-05-20' WHERE id = ?1", {inside}));
  EXPECT_EQ(ids_of(must(saved_page::list_completed_in_range(conn(), "2024-05-01", "2024-05-31"))),
            (Ids{at_from, inside, at_to}));
}

TEST_F(SavedPageTest, CompletionDatesAndReopening) {
  auto id = must(saved_page::add(conn(), list_, "https://a", "a"));
  must(saved_page::set_completed(conn(), id, true, std::nullopt, kOpTime));
  EXPECT_TRUE(page(id).completed);
  // Without a given date, completion takes the current date and no time of day. SQLite's
  // date('now') is in UTC, so near midnight it may differ from the local date.
  EXPECT_EQ(page(id).completed_at, conn().query_row<std::string>("SELECT date('now')").value());
  // A page already completed takes the new date, and the text is stored as given, time part
  // included.
  must(saved_page::set_completed(conn(), id, true, std::string("2024-05-01T08:30:00"), kOpTime));
  EXPECT_EQ(page(id).completed_at, "2024-05-01T08:30:00");
  // Reopening clears the date, and a date passed along with false has no effect.
  must(saved_page::set_completed(conn(), id, false, std::string("ignored"), kOpTime));
  EXPECT_FALSE(page(id).completed);
  EXPECT_EQ(page(id).completed_at, std::nullopt);
}

TEST_F(SavedPageTest, ArchiveMovesTheMarkAndUnarchiveClearsIt) {
  auto id = must(saved_page::add(conn(), list_, "https://a", "a"));
  // Starts from an old archive mark, so the call below acts on a page that is already archived.
  must(conn().execute("UPDATE saved_pages SET archived_at = ?1, updated_at = ?1 WHERE id = ?2", {kLongAgo, id}));
  must(saved_page::set_archived(conn(), id, true, kOpTime));
  ASSERT_TRUE(page(id).archived_at.has_value());
  // Archiving again replaces the earlier mark, whereas a repeated delete keeps the first one.
  EXPECT_NE(page(id).archived_at, kLongAgo);
  EXPECT_NE(page(id).updated_at, kLongAgo);
  must(saved_page::set_archived(conn(), id, false, kOpTime));
  EXPECT_EQ(page(id).archived_at, std::nullopt);
}

TEST_F(SavedPageTest, UnreadCountsFollowFlagsAndMoves) {
  // This list ends up with one completed, one archived and one deleted page, so none of its pages
  // counts as unread.
  auto third = must(reading_list::add(conn(), "third"));
  auto unread = must(saved_page::add(conn(), list_, "https://a", "a"));
  must(saved_page::add(conn(), list_, "https://b", "b"));
  auto done = must(saved_page::add(conn(), third, "https://c", "c"));
  auto archived = must(saved_page::add(conn(), third, "https://d", "d"));
  auto gone = must(saved_page::add(conn(), third, "https://e", "e"));
  must(saved_page::set_completed(conn(), done, true, std::nullopt, kOpTime));
  must(saved_page::set_archived(conn(), archived, true, kOpTime));
  must(saved_page::delete_(conn(), gone, kOpTime));

  using Counts = std::unordered_map<std::int64_t, std::int64_t>;
  // A list without unread pages has no entry at all, not an entry of zero, so code that reads the
  // map must allow for a missing key.
  EXPECT_EQ(must(saved_page::unread_counts(conn())), (Counts{{list_, 2}}));
  // A completed page is not unread but is still listed.
  EXPECT_EQ(ids_of(must(saved_page::list_for_list(conn(), third))), (Ids{done}));

  // Kept from before the move, to show that the page stays the same row and is not copied into the
  // new list.
  auto uuid = page(unread).uuid;
  must(saved_page::move_to_list(conn(), unread, other_, kOpTime));
  // One of the two unread pages has moved, so the count of 2 splits into 1 and 1.
  EXPECT_EQ(must(saved_page::unread_counts(conn())), (Counts{{list_, 1}, {other_, 1}}));
  EXPECT_EQ(page(unread).uuid, uuid);
}

TEST_F(SavedPageTest, DeleteBlanksAndKeepsTheFirstMark) {
  auto id = must(saved_page::add(conn(), list_, "https://a", "a"));
  // A new page has no excerpt or favicon, so both are filled in first. Otherwise the checks for
  // blanking would hold without any work by the delete.
  must(conn().execute("UPDATE saved_pages SET excerpt = 'e', favicon = 'f' WHERE id = ?1", {id}));
  must(saved_page::delete_(conn(), id, kOpTime));
  EXPECT_EQ(page(id).url, "");
  EXPECT_EQ(page(id).excerpt, "");
  // The favicon becomes null, while the text columns become empty strings.
  EXPECT_EQ(page(id).favicon, std::nullopt);
  // Puts the mark in the past so that a second delete would show if it wrote a new one.
  must(conn().execute("UPDATE saved_pages SET deleted_at = ?1 WHERE id = ?2", {kLongAgo, id}));
  must(saved_page::delete_(conn(), id, kOpTime));
  // Deleting an id that does not exist succeeds without effect.
  must(saved_page::delete_(conn(), 999, kOpTime));
  EXPECT_EQ(page(id).deleted_at, kLongAgo);
  EXPECT_EQ(page(id).title, "");
  EXPECT_TRUE(must(saved_page::list_all(conn())).empty());
}

}  // namespace
