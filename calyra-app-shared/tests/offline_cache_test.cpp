// The offline cache's steps one by one: the choice of pages and its limits,
// the prune's file rules, and the download job with a stand-in for the
// server's content (and once with the server itself).
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "calyra_app_shared/sync_engine/offline_copy.h"
#include "support/api_test_server.h"
#include "support/file_size_limit.h"
#include "support/offline_fixture.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using calyra_core::models::saved_page::SavedPage;
using testing::FakeContent;
using testing::names_in;
using testing::page_uuid;
using testing::read_file;
using testing::write_file;

constexpr std::int64_t kMiB = 1024 * 1024;
// The wording is shared by two tests: the fake content's ContentUnavailable and the real client's
// 404 and 410 must all end in this same log text.
const std::string kGone = "this article's saved copy is no longer on the server";

// GoogleTest builds a new fixture for each test, so the memo starts empty there. Within one test,
// repeated downloads share it, which is how a failure in one run holds a page back in the next.
class OfflineCacheTest : public testing::OfflineFixture {
 protected:
  OfflineCache cache = make_cache();
  SharedOfflineMemo memo = std::make_shared<OfflineMemo>();

  // Returns a copy by value. The temporary guard lives to the end of the return statement, so the
  // copy is made under the lock and the lock is free again when a test inspects the map or runs
  // the job.
  OfflineMemoMap memo_map() { return memo->lock().value().map(); }
};

// The choice.

SavedPage page(int n, std::optional<std::int64_t> size = std::nullopt, std::string status = "available",
               bool completed = false) {
  SavedPage p;
  p.uuid = page_uuid(n);
  // No size means unknown: such a page adds nothing to the byte total, and a file of any length
  // counts as its current copy.
  p.content_size_bytes = size;
  // The status is matched exactly, so the cases below can pass "Available" or "available " with a
  // trailing space and expect the page to be left out.
  p.content_status = std::move(status);
  p.completed = completed;
  return p;
}

TEST_F(OfflineCacheTest, TheChoiceKeepsToFourPagesAndTheByteBudget) {
  const auto now = clock->now();
  struct Case {
    const char* name;
    std::vector<SavedPage> pages;
    std::vector<int> chosen;
  };
  // The budget is 32 MiB, and a page is taken while the running total stays at or under it. In the
  // third case 20 + 10 = 30 MiB is taken, and 5 more would make 35, so the choice ends there. Page
  // 4, with its single byte, would still fit but is not looked for. The first page is exempt from
  // the budget: 40 MiB is taken, and then even 1 byte is too much.
  const Case cases[] = {
      {"six wanted: the four newest", {page(1), page(2), page(3), page(4), page(5), page(6)}, {1, 2, 3, 4}},
      {"a first page over the budget goes alone", {page(1, 40 * kMiB), page(2, 1)}, {1}},
      {"the first page that would pass the budget ends the choice",
       {page(1, 20 * kMiB), page(2, 10 * kMiB), page(3, 5 * kMiB), page(4, 1)},
       {1, 2}},
      {"exactly the budget fits", {page(1, 16 * kMiB), page(2, 16 * kMiB), page(3, 1)}, {1, 2}},
      {"unknown sizes add nothing", {page(1, 32 * kMiB), page(2), page(3), page(4, 1)}, {1, 2, 3}},
      {"a negative size counts as nothing", {page(1, 32 * kMiB), page(2, -5)}, {1, 2}},
      {"pages not available or completed count against neither limit",
       {page(1, 40 * kMiB, "pending"), page(2, 40 * kMiB, "failed"), page(3, 40 * kMiB, "Available"),
        page(4, 40 * kMiB, "available ", false), page(5, 40 * kMiB, "available", true), page(6), page(7),
        page(8), page(9), page(10)},
       {6, 7, 8, 9}},
      {"nothing wanted", {page(1, 1, "pending")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    for (int n : c.chosen) expected.push_back(page_uuid(n));
    // The memo is empty and no copy is on disk, so the outcome depends on status, completion and
    // the two limits alone. The comparison also fixes the order, which follows the list given.
    EXPECT_EQ(offline_cache_collect(c.pages, {}, now, kOfflinePageLimit, kOfflineByteBudget, data_dir, "user-1"),
              expected);
  }
}

// Pages 2, 7 and 8 bring the total to 5 bytes + 30 MiB + nothing, and page 9's 3 MiB would pass 32
// MiB. Only three pages are chosen, so it is the byte budget that stops page 9, not the page
// limit. Had the held-back pages 5 or 6 been counted, their 40 MiB would have ended the choice
// before page 7.
TEST_F(OfflineCacheTest, CurrentCopiesAndHeldBackPagesAreSkippedWithoutCounting) {
  write_file(pages_dir / copy_name(1), "12345");  // its size: current
  write_file(pages_dir / copy_name(2), "1234");   // one byte short: fetched again
  write_file(pages_dir / copy_name(3), "");       // size unknown: any file is current
  const auto now = clock->now();
  OfflineMemoMap memo;
  // The due time is an hour past, so it is the give-up flag alone that holds this page back.
  memo[page_uuid(5)] = OfflineMemoEntry{now - 1h, 1, true};  // given up
  memo[page_uuid(6)] = OfflineMemoEntry{now + 1s, 1, false};  // not yet due
  memo[page_uuid(7)] = OfflineMemoEntry{now, 2, false};       // due now
  const std::vector<SavedPage> pages = {page(1, 5), page(2, 5), page(3), page(5, 40 * kMiB),
                                        page(6, 40 * kMiB), page(7, 30 * kMiB), page(8), page(9, 3 * kMiB)};
  EXPECT_EQ(offline_cache_collect(pages, memo, now, kOfflinePageLimit, kOfflineByteBudget, data_dir, "user-1"),
            (std::vector<std::string>{page_uuid(2), page_uuid(7), page_uuid(8)}));
}

// One bad uuid must not cost the user the other pages: the choice drops it, logs the reason and
// goes on to page 1.
TEST_F(OfflineCacheTest, AUuidThatCannotNameAFileIsSkippedWithALogLine) {
  SavedPage climbing = page(0);
  climbing.uuid = "../../x\n";
  const auto chosen = offline_cache_collect({climbing, page(1)}, {}, clock->now(), kOfflinePageLimit,
                                            kOfflineByteBudget, data_dir, "user-1");
  EXPECT_EQ(chosen, std::vector<std::string>{page_uuid(1)});
  // The newline in the uuid is logged as the four characters \x0a, so a uuid from the data cannot
  // break the log line in two.
  EXPECT_TRUE(logged("offline cache skipped saved page ../../x\\x0a: path: invalid saved page uuid"));
}

// The prune.

TEST_F(OfflineCacheTest, PruneRemovesOnlyCopiesNoAvailablePageNeeds) {
  add_numbered(1, {});
  // A completed page is not chosen for download, but a copy it already has is kept: the prune asks
  // only whether the page is there and available.
  add_numbered(2, testing::PageRow().with_completed());
  add_numbered(3, testing::PageRow().with_status("pending"));
  add_numbered(4, {});
  // Copy 4 now belongs to a page that was deleted and copy 5 to one that was never added. Both
  // have to go, as does copy 3, whose page is pending.
  testing::delete_page(*lock_db(*slot).conn(), page_uuid(4));
  const std::string leftover = "." + page_uuid(1) + ".0123456789abcdef.part";
  const std::string fresh_leftover = "." + page_uuid(2) + ".fedcba9876543210.part";
  const std::vector<std::string> files = {copy_name(1), copy_name(2), copy_name(3), copy_name(4), copy_name(5),
                                          page_uuid(5) + ".MHTML", page_uuid(5) + ".mhtml.bak", "notes.txt",
                                          "README", ".mhtml", "\xff\xfe.mhtml", leftover, fresh_leftover,
                                          ".stale.part"};
  for (const auto& name : files) write_file(pages_dir / name, "x");
  // File times come from the file system's clock and not from the fixture's, so the age is set on
  // the files themselves. The two-hour-old leftover goes, while the one just written stays. The
  // name .stale.part is as old but lacks the writer's uuid and digits, so it stays too.
  const auto two_hours_ago = fs::file_time_type::clock::now() - 2h;
  fs::last_write_time(pages_dir / leftover, two_hours_ago);
  fs::last_write_time(pages_dir / ".stale.part", two_hours_ago);
  // A folder that bears a copy's name, with no page behind it, must survive: the prune removes
  // files.
  fs::create_directories(pages_dir / copy_name(6));

  ASSERT_TRUE(prune_offline_cache(*slot, data_dir, "user-1").has_value());
  EXPECT_EQ(names_in(pages_dir),
            (std::set<std::string>{copy_name(1), copy_name(2), copy_name(6), page_uuid(5) + ".MHTML",
                                   page_uuid(5) + ".mhtml.bak", "notes.txt", "README", ".mhtml", "\xff\xfe.mhtml",
                                   fresh_leftover, ".stale.part"}));
}

// Copy 1 has no page in any of the databases used here, so a prune that went ahead would delete
// it. That it survives the first two calls shows they stopped before touching the folder, and both
// still report success.
TEST_F(OfflineCacheTest, PruneTouchesNothingWithoutTheUsersDatabase) {
  write_file(pages_dir / copy_name(1), "x");
  // No database open.
  auto taken = lock_db(*slot).clear();
  EXPECT_TRUE(prune_offline_cache(*slot, data_dir, "user-1").has_value());
  // Another user's database: its pages say nothing about this user's copies.
  lock_db(*slot).set_database(testing::memory_db_of("user-2"));
  EXPECT_TRUE(prune_offline_cache(*slot, data_dir, "user-1").has_value());
  EXPECT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(1)});
  // The user's own: the copy goes.
  lock_db(*slot).set_database(std::move(*taken));
  EXPECT_TRUE(prune_offline_cache(*slot, data_dir, "user-1").has_value());
  EXPECT_TRUE(names_in(pages_dir).empty());
}

TEST_F(OfflineCacheTest, PruneWithoutAFolderSucceedsAndAFailedListingIsItsError) {
  add_numbered(1, {});
  EXPECT_TRUE(prune_offline_cache(*slot, data_dir, "user-1").has_value());
  EXPECT_FALSE(fs::exists(pages_dir));
  drop_pages_table();
  // The pages folder is still missing here, yet the call fails where the earlier one succeeded.
  // The listing therefore has to run before a missing folder can end the prune quietly.
  const auto pruned = prune_offline_cache(*slot, data_dir, "user-1");
  ASSERT_FALSE(pruned.has_value());
  EXPECT_EQ(pruned.error().display(), "sqlite: no such table: saved_pages");
}

// The download job.

TEST_F(OfflineCacheTest, TheJobStoresTheChosenPagesAndClearsTheirMemo) {
  for (int n = 1; n <= 6; ++n) add_numbered(n, {});
  // The entry is due at this very moment, so page 2 is chosen despite its three failures. Its
  // success must then erase the entry, not merely reset the count.
  memo->lock().value().map()[page_uuid(2)] = OfflineMemoEntry{clock->now(), 3, false};
  // The length is given because the text begins with a NUL byte, at which a plain C string would
  // end. The seven bytes check that nothing is trimmed or converted on the way to disk.
  content.answer(page_uuid(1), [] { return api::ApiResult<std::string>(std::string("\0\r\nraw\xff", 7)); });

  ASSERT_TRUE(offline_cache_download(cache, memo).has_value());
  EXPECT_EQ(content.asked_uuids(), (std::vector<std::string>{page_uuid(1), page_uuid(2), page_uuid(3), page_uuid(4)}));
  for (const auto& asked : content.asked()) EXPECT_EQ(asked.user_id, "user-1");
  EXPECT_EQ(read_file(pages_dir / copy_name(1)), std::string("\0\r\nraw\xff", 7));
  EXPECT_EQ(read_file(pages_dir / copy_name(2)), FakeContent::content_of(page_uuid(2)));
  EXPECT_EQ(names_in(pages_dir), (std::set<std::string>{copy_name(1), copy_name(2), copy_name(3), copy_name(4)}));
  EXPECT_TRUE(memo_map().empty());

  content.clear();
  ASSERT_TRUE(offline_cache_download(cache, memo).has_value());
  // Pages 1 to 4 now have current copies and take no place in the limit, so a second run reaches 5
  // and 6 and a third finds nothing to fetch.
  EXPECT_EQ(content.asked_uuids(), (std::vector<std::string>{page_uuid(5), page_uuid(6)}));
  content.clear();
  ASSERT_TRUE(offline_cache_download(cache, memo).has_value());
  EXPECT_TRUE(content.asked().empty());
}

TEST_F(OfflineCacheTest, AFailedDownloadIsLoggedAndHeldBackAndTheJobGoesOn) {
  for (int n = 1; n <= 3; ++n) add_numbered(n, {});
  content.fail(page_uuid(1), api::ApiError::of(api::ContentUnavailable{}));
  content.fail(page_uuid(2), api::ApiError::message("connection refused"));

  // Failures of single pages do not fail the job. They show up in the log and the memo, and page 3
  // is still fetched after two of them.
  ASSERT_TRUE(offline_cache_download(cache, memo).has_value());
  EXPECT_TRUE(logged("offline cache download failed for " + page_uuid(1) + " (giving up): " + kGone));
  EXPECT_TRUE(logged("offline cache download failed for " + page_uuid(2) + ": connection refused"));
  EXPECT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(3)});
  const auto held = memo_map();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_TRUE(held.at(page_uuid(1)).gave_up);
  EXPECT_FALSE(held.at(page_uuid(2)).gave_up);
  EXPECT_EQ(held.at(page_uuid(2)).failures, 1u);
  // The exact comparison works because the test's clock has not moved since the failure.
  EXPECT_EQ(held.at(page_uuid(2)).retry_after, clock->now() + 60s);
}

TEST_F(OfflineCacheTest, AWriteCutShortKeepsTheOldCopyAndIsHeldBack) {
  // The declared size of 65536 bytes differs from the 8 bytes on disk, which is what makes the
  // page wanted again although it has a copy.
  add_numbered(1, testing::PageRow().with_size(64 * 1024));
  write_file(pages_dir / copy_name(1), "old copy");  // the wrong length: fetched again
  content.answer(page_uuid(1), [] { return api::ApiResult<std::string>(std::string(64 * 1024, 'n')); });
  {
    // The limit lasts for this block only, so the first write stops within 4096 of its 65536 bytes
    // and the retry after the block can finish.
    testing::FileSizeLimit limit(4096);
    ASSERT_TRUE(offline_cache_download(cache, memo).has_value());
  }
  EXPECT_TRUE(logged("offline cache write failed for " + page_uuid(1) + ": File too large"));
  EXPECT_EQ(read_file(pages_dir / copy_name(1)), "old copy");
  EXPECT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(1)});
  EXPECT_EQ(memo_map().at(page_uuid(1)).failures, 1u);
  EXPECT_FALSE(memo_map().at(page_uuid(1)).gave_up);

  // Due again a minute later, the write goes through.
  clock->advance(60s);
  ASSERT_TRUE(offline_cache_download(cache, memo).has_value());
  EXPECT_EQ(read_file(pages_dir / copy_name(1)), std::string(64 * 1024, 'n'));
  EXPECT_TRUE(memo_map().empty());
}

// The account is deleted while a page is on its way: its folder goes, and
// the page that arrives after is not stored in a folder made anew.
TEST_F(OfflineCacheTest, AFolderRemovedWhileAPageIsFetchedIsNotMadeAgain) {
  add_numbered(1, {});
  // This runs inside the fetch, when the job has already made the folder and has yet to write.
  // Creating the folder again at write time would bring back a deleted account's data.
  content.answer(page_uuid(1), [this] {
    fs::remove_all(pages_dir);
    return api::ApiResult<std::string>(FakeContent::content_of(page_uuid(1)));
  });
  ASSERT_TRUE(offline_cache_download(cache, memo).has_value());
  EXPECT_FALSE(fs::exists(pages_dir));
  EXPECT_TRUE(logged("offline cache write failed for " + page_uuid(1) + ": " +
                     std::make_error_code(std::errc::no_such_file_or_directory).message()));
}

// Three states are tried in turn: no session, a session for another user than the slot's, and an
// empty slot. Each counts as success with nothing to do, and not even the users folder is made.
TEST_F(OfflineCacheTest, TheJobDoesNothingWithoutTheSessionsDatabase) {
  add_numbered(1, {});
  api.set_tokens(std::nullopt);
  EXPECT_TRUE(offline_cache_download(cache, memo).has_value());
  api.set_tokens(api::AuthTokens{"user-2", "b@example.com", "access-2", "refresh-2"});
  EXPECT_TRUE(offline_cache_download(cache, memo).has_value());  // the slot still holds user-1's
  lock_db(*slot).clear();
  EXPECT_TRUE(offline_cache_download(cache, memo).has_value());
  EXPECT_TRUE(content.asked().empty());
  EXPECT_FALSE(fs::exists(data_dir / "users"));
}

TEST_F(OfflineCacheTest, ErrorsThatEndTheJob) {
  add_numbered(1, {});
  // The folder cannot be made: a file stands where the user's folder goes.
  write_file(data_dir / "users" / "user-1", "not a folder");
  const auto blocked = offline_cache_download(cache, memo);
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().display(), std::make_error_code(std::errc::not_a_directory).message());
  EXPECT_TRUE(content.asked().empty());

  // A broken memo.
  try {
    // The guard has to be alive when the exception is thrown: its destruction during unwinding is
    // what marks the memo as broken.
    auto guard = memo->lock().value();
    throw std::runtime_error("crash");
  } catch (const std::runtime_error&) {
  }
  // The file still blocks the user's folder, yet the memo's error is the one returned, so the memo
  // is locked before the folder is made. Below, the listing's error wins over both obstacles,
  // which puts the listing first.
  EXPECT_EQ(offline_cache_download(cache, memo).error().display(), kMemoPoisoned);

  // The listing fails.
  drop_pages_table();
  EXPECT_EQ(offline_cache_download(cache, memo).error().display(), "sqlite: no such table: saved_pages");
  EXPECT_TRUE(content.asked().empty());
}

// With the server's own answers: 200 is stored as sent, 404 and 410 give up.
TEST_F(OfflineCacheTest, TheServersAnswersThroughTheRequestRoad) {
  testing::ApiTestServer server;
  api::ApiClient server_api = server.client();
  server_api.set_tokens(api::AuthTokens{"user-1", "a@example.com", "access-1", "refresh-1"});
  // 17 characters, two line ends and the last two bytes make 23. The explicit length carries the
  // text past its NUL.
  const std::string archive("MIME-Version: 1.0\r\n\r\n\0\xff", 23);
  server.script([&](const httplib::Request& req) {
    if (req.path == "/api/saved_pages/" + page_uuid(1) + "/content") return testing::Reply{200, archive};
    if (req.path == "/api/saved_pages/" + page_uuid(2) + "/content") return testing::Reply{410, ""};
    return testing::Reply{404, R"({"error":"not found"})"};
  });
  for (int n = 1; n <= 3; ++n) add_numbered(n, {});
  // Only the client and the page fetcher differ from the fixture's cache. The data folder and slot
  // are the same, so pages_dir and the numbered pages still apply.
  const OfflineCache live{&rt, server_api, server_page_fetcher(server_api), data_dir, slot};

  ASSERT_TRUE(offline_cache_download(live, memo).has_value());
  EXPECT_EQ(read_file(pages_dir / copy_name(1)), archive);
  EXPECT_EQ(names_in(pages_dir), std::set<std::string>{copy_name(1)});
  EXPECT_TRUE(logged("offline cache download failed for " + page_uuid(2) + " (giving up): " + kGone));
  EXPECT_TRUE(logged("offline cache download failed for " + page_uuid(3) + " (giving up): " + kGone));
  // Three pages give three requests: neither the 410 nor the 404 is tried again within the job.
  ASSERT_EQ(server.seen().size(), 3u);
  EXPECT_EQ(server.seen()[0].authorization, "Bearer access-1");
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
