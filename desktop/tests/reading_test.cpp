/*
 * Checks the reading list commands together with the folder of saved page copies. A page has a row
 * in the database and may have a "<uuid>.mhtml" file in pages_dir(); when a signed-in user's
 * change succeeds, the folder is pruned to match the rows. The file tests write copies by hand,
 * run a command and compare the names left in the folder. The remaining tests look at the rows
 * alone: completion dates, archiving, moving, unread counts and date ranges.
 */
#include "app_lib/commands/reading.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/saved_pages.h"
#include "support/store_fixture.h"

namespace app_lib::commands {
namespace {

using calyra_app_shared::testing::names_in;
using calyra_app_shared::testing::write_file;
using calyra_core::sql::Connection;

class ReadingTest : public testing::StoreTest {
 protected:
  std::int64_t list(const std::string& name) { return add_reading_list(state(), name).value(); }
  // Records a failure but still returns an id, 0 when the add failed, so that it can be used
  // inside larger expressions.
  std::int64_t page(std::int64_t list_id, const std::string& url) {
    auto id = add_saved_page(state(), list_id, url, "Title");
    EXPECT_TRUE(id) << id.error();
    return id.value_or(0);
  }
  // Reads the listing that includes archived pages, so an archived page is found too. A deleted
  // one is not, so tests take the uuid before deleting.
  SavedPageDto get(std::int64_t list_id, std::int64_t page_id) {
    auto pages = list_saved_pages_with_archived(state(), list_id).value();
    for (auto& p : pages) {
      if (p.id == page_id) return p;
    }
    ADD_FAILURE() << "no page " << page_id;
    return {};
  }
  // The server holds the page's copy: the cache keeps its file.
  void make_available(std::int64_t page_id) {
    // Set by SQL, so the test needs no server to reach the state in which a copy is kept.
    sql([&](const Connection& conn) {
      ASSERT_TRUE(conn.execute("UPDATE saved_pages SET content_status = 'available' WHERE id = ?1", {page_id}));
    });
  }
  // The page's copy, the same name in capitals and an unrelated file.
  std::set<std::string> files_of(const std::string& uuid) {
    // The two spellings must be separate files, so this needs a file system that tells capitals
    // apart. The returned names are the starting point for the set a test expects.
    write_file(pages_dir() / (uuid + ".mhtml"), "copy");
    write_file(pages_dir() / (uuid + ".MHTML"), "capitals");
    write_file(pages_dir() / "notes.txt", "other");
    return {uuid + ".mhtml", uuid + ".MHTML", "notes.txt"};
  }
};

using ReadingClosedTest = testing::AppTest;

// The ids match no row, yet the answer is about the database, because that is checked first.
TEST_F(ReadingClosedTest, EveryCommandAnswersNoDatabaseOpen) {
  const std::string closed = "no database open";
  EXPECT_EQ(list_reading_lists(state()).error(), closed);
  EXPECT_EQ(delete_saved_page(state(), 1).error(), closed);
  EXPECT_EQ(set_page_completed(state(), 1, true, "2026-01-01").error(), closed);
  EXPECT_EQ(unread_page_counts(state()).error(), closed);
}

TEST_F(ReadingTest, DeletingAPageRemovesOnlyItsLowerCaseCopy) {
  sign_in();
  auto reading = list("Reading");
  auto gone = page(reading, "https://example.com/gone");
  auto kept = page(reading, "https://example.com/kept");
  // Without this mark the page's own copy would not be one the cache keeps, and the delete of the
  // other page could take it as well.
  make_available(kept);
  auto gone_uuid = get(reading, gone).uuid;
  auto kept_uuid = get(reading, kept).uuid;
  auto files = files_of(gone_uuid);
  write_file(pages_dir() / (kept_uuid + ".mhtml"), "copy");

  ASSERT_TRUE(delete_saved_page(state(), gone));
  // Only the deleted page's lower-case file goes. The capitals and notes.txt do not have the form
  // of a copy's name, and the kept page's copy is added to the expected set.
  files.erase(gone_uuid + ".mhtml");
  files.insert(kept_uuid + ".mhtml");
  EXPECT_EQ(names_in(pages_dir()), files);
}

// The changes to the rows succeed without a user, but the folder is left alone, even the copy of
// the deleted page.
TEST_F(ReadingTest, SignedOutNothingIsTouched) {
  sign_out();
  auto reading = list("Reading");
  auto gone = page(reading, "https://example.com/gone");
  auto files = files_of(get(reading, gone).uuid);

  // Comparing with std::monostate checks for success, since these commands answer no value.
  EXPECT_EQ(delete_saved_page(state(), gone), std::monostate{});
  EXPECT_EQ(set_page_completed(state(), page(reading, "https://example.com/x"), true, "2026-02-03"), std::monostate{});
  EXPECT_EQ(delete_reading_list(state(), reading), std::monostate{});
  EXPECT_EQ(names_in(pages_dir()), files);
}

TEST_F(ReadingTest, AFailedChangePrunesNothing) {
  sign_in();
  // A stale copy that any prune would remove, so its survival shows that the failed delete did not
  // prune.
  auto files = files_of(calyra_app_shared::testing::page_uuid(7));  // a page of no row
  auto failed = delete_saved_page(state(), 999);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "sqlite: Query returned no rows");
  EXPECT_EQ(names_in(pages_dir()), files);

  // The next successful change clears the stale copy out.
  auto reading = list("Reading");
  // The page completed here has nothing to do with the stale file, which shows that a prune covers
  // the whole folder and not just the changed page.
  ASSERT_TRUE(set_page_completed(state(), page(reading, "https://example.com/"), true, "2026-02-03"));
  files.erase(calyra_app_shared::testing::page_uuid(7) + ".mhtml");
  EXPECT_EQ(names_in(pages_dir()), files);
}

TEST_F(ReadingTest, DeletingAListRemovesTheCopiesOfAllItsPages) {
  sign_in();
  auto reading = list("Reading");
  // Both uuids are read before the list is deleted, because its pages cannot be listed afterwards.
  auto a = get(reading, page(reading, "https://example.com/a")).uuid;
  auto b = get(reading, page(reading, "https://example.com/b")).uuid;
  write_file(pages_dir() / (a + ".mhtml"), "a");
  write_file(pages_dir() / (b + ".mhtml"), "b");
  ASSERT_TRUE(delete_reading_list(state(), reading));
  EXPECT_TRUE(names_in(pages_dir()).empty());
  EXPECT_TRUE(list_reading_lists(state()).value().empty());
}

TEST_F(ReadingTest, CompletionDateIsExactlyWhatWasSent) {
  auto reading = list("Reading");
  auto id = page(reading, "  https://example.com/  ");
  // The date is stored as text and not checked, so "someday" comes back unchanged. The url, in
  // contrast, is trimmed.
  ASSERT_TRUE(set_page_completed(state(), id, true, "someday"));
  auto done = get(reading, id);
  EXPECT_TRUE(done.completed);
  EXPECT_EQ(done.completed_at, "someday");
  EXPECT_EQ(done.url, "https://example.com/");

  ASSERT_TRUE(set_page_completed(state(), id, true, ""));
  EXPECT_EQ(get(reading, id).completed_at, "");  // present, so no fallback to today

  // Reopening a page clears its date, and the one sent along with it is ignored.
  ASSERT_TRUE(set_page_completed(state(), id, false, "2026-05-05"));
  auto reopened = get(reading, id);
  EXPECT_FALSE(reopened.completed);
  EXPECT_EQ(reopened.completed_at, std::nullopt);
  EXPECT_NE(to_json_text(reopened).find("\"completedAt\":null"), std::string::npos);
}

TEST_F(ReadingTest, ListsArchiveMovesAndCounts) {
  // With no lists the counts are an empty object, not null.
  EXPECT_EQ(to_json_text(unread_page_counts(state()).value()), "{}");
  auto first = list("First");
  auto second = list("Second");
  ASSERT_TRUE(rename_reading_list(state(), second, "Later"));
  auto lists = list_reading_lists(state()).value();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1].name, "Later");

  auto a = page(first, "https://example.com/a");
  auto b = page(first, "https://example.com/b");
  auto c = page(first, "https://example.com/c");
  ASSERT_TRUE(set_page_archived(state(), a, true));
  ASSERT_TRUE(move_saved_page(state(), c, second));
  // Three pages went into the first list. Archiving a and moving c leaves b as the only one in the
  // plain listing.
  EXPECT_EQ(list_saved_pages(state(), first).value().size(), 1u);
  auto with_archived = list_saved_pages_with_archived(state(), first).value();
  ASSERT_EQ(with_archived.size(), 2u);
  // b comes before a although a was added first: archived pages follow the others.
  EXPECT_EQ(with_archived[0].id, b);
  EXPECT_EQ(with_archived[1].id, a);
  EXPECT_NE(with_archived[1].archived_at, std::nullopt);

  // The keys are list ids. The first list counts b but not the archived a, and the second counts
  // c, which moved there unread.
  EXPECT_EQ(to_json_text(unread_page_counts(state()).value()),
            fmt::format("{{\"{}\":1,\"{}\":1}}", first, second));
  // The url is trimmed before the check, so spaces alone count as empty.
  EXPECT_EQ(add_saved_page(state(), first, "   ", "x").error(), "invalid argument: url cannot be empty");
}

TEST_F(ReadingTest, RangesCompareTheTextsAsGiven) {
  auto reading = list("Reading");
  auto a = page(reading, "https://example.com/a");
  auto b = page(reading, "https://example.com/b");
  // Creation times are normally set when a page is added, so they are overwritten to put b exactly
  // on the upper bound.
  sql([&](const Connection& conn) {
    ASSERT_TRUE(conn.execute("UPDATE saved_pages SET created_at = '2026-01-01 00:00:00' WHERE id = ?1", {a}));
    ASSERT_TRUE(conn.execute("UPDATE saved_pages SET created_at = '2026-01-02 00:00:00' WHERE id = ?1", {b}));
  });
  auto created = list_saved_pages_created_in_range(state(), "2026-01-01 00:00:00", "2026-01-02 00:00:00").value();
  // The upper bound is left out: b, created at exactly 2026-01-02 00:00:00, is not returned, while
  // a on the lower bound is.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].id, a);

  ASSERT_TRUE(set_page_completed(state(), a, true, "2026-03-01"));
  ASSERT_TRUE(set_page_completed(state(), b, true, "2026-03-05"));
  // The completed range includes both ends, so the pages dated 2026-03-01 and 2026-03-05 are both
  // counted, unlike the created range above.
  EXPECT_EQ(list_saved_pages_completed_in_range(state(), "2026-03-01", "2026-03-05").value().size(), 2u);
}

}  // namespace
}  // namespace app_lib::commands
