/*
 * Runs the history feed, entity history, search and storage commands against a small store and
 * checks the rows and the JSON text they give. The fixture fills the store through the command
 * layer before each test, so the expected counts follow from its two lists and three pages. A
 * second fixture, which adds nothing, shows how the commands answer when no database is open.
 */
#include "app_lib/commands/history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app_lib/commands/reading.h"
#include "support/saved_pages.h"
#include "support/store_fixture.h"

namespace app_lib::commands {
namespace {

using calyra_app_shared::testing::write_file;
using calyra_core::sql::Connection;

class HistoryTest : public testing::StoreTest {
 protected:
  // Two reading lists, the first with three saved pages: 5 history rows,
  // 2 of "reading_list", 3 of "saved_page".
  void SetUp() override {
    // The base set-up comes first because the commands below work on its state().
    StoreTest::SetUp();
    first_ = add_reading_list(state(), "First").value();
    // This list stays without pages. Its create row is the fifth of the feed, and the one that the
    // first list's entity history must leave out.
    ASSERT_TRUE(add_reading_list(state(), "Second"));
    for (const char* url : {"https://a.example/", "https://b.example/", "https://c.example/"}) {
      ASSERT_TRUE(add_saved_page(state(), first_, url, "Walrus facts"));
    }
  }

  std::vector<std::string> kinds(const std::vector<HistoryEntryDto>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.entity_type);
    return out;
  }

  // The database's categories summed.
  static std::int64_t total(const nlohmann::json& breakdown) {
    std::int64_t sum = 0;
    for (const auto& [key, value] : breakdown.items()) sum += value.get<std::int64_t>();
    return sum;
  }

  std::int64_t first_ = 0;
};

TEST_F(HistoryTest, FeedPassesLimitCursorAndKindsToTheModel) {
  struct Case {
    const char* name;
    std::int64_t limit;
    std::vector<std::string> types;
    std::size_t rows;
  };
  // A limit below 1 counts as 1, so 0 and -3 both give one row. Kinds lose the characters that are
  // not accepted: Task becomes ask, which matches no row, while *** becomes empty and is ignored,
  // which leaves all 5 rows.
  const Case cases[] = {
      {"limit 0 reads one row", 0, {}, 1},
      {"limit -3 reads one row", -3, {}, 1},
      {"limit 10000 reads every row (at most 500)", 10000, {}, 5},
      {"one kind", 10000, {"saved_page"}, 3},
      {"upper case is dropped: Task filters on ask", 10000, {"Task"}, 0},
      {"only other characters: no filter", 10000, {"***", ""}, 5},
  };
  for (const auto& c : cases) {
    auto rows = history_feed(state(), std::nullopt, c.limit, c.types);
    ASSERT_TRUE(rows) << c.name << ": " << rows.error();
    EXPECT_EQ(rows->size(), c.rows) << c.name;
  }

  auto all = history_feed(state(), std::nullopt, 500, {}).value();
  ASSERT_EQ(all.size(), 5u);
  // Newest first: the pages were added after both lists, so they lead the feed.
  EXPECT_EQ(kinds(all), (std::vector<std::string>{"saved_page", "saved_page", "saved_page", "reading_list",
                                                  "reading_list"}));
  EXPECT_GT(all.front().id, all.back().id);
  // The cursor is an id and leaves out its own row: after index 1 of 5 rows, those at 2, 3 and 4
  // remain.
  auto older = history_feed(state(), all[1].id, 500, {}).value();
  ASSERT_EQ(older.size(), 3u);
  EXPECT_EQ(older[0].id, all[2].id);
  // Nothing is older than the last row, so its id as the cursor gives an empty page and no error.
  EXPECT_TRUE(history_feed(state(), all.back().id, 500, {}).value().empty());

  auto text = to_json_text(all.back());
  // A doubled brace is fmt's escape for a literal one. Checking the raw text also fixes the key
  // order, which a parsed object would not show.
  EXPECT_TRUE(text.starts_with(fmt::format("{{\"id\":{},\"entityType\":\"reading_list\",", all.back().id))) << text;
  EXPECT_NE(text.find("\"field\":null"), std::string::npos) << text;
  EXPECT_NE(text.find("\"deviceId\":null"), std::string::npos) << text;
}

TEST_F(HistoryTest, EntityHistoryShowsAContainersChildren) {
  auto list = list_reading_lists(state()).value().at(0);
  auto rows = entity_history(state(), list.uuid, std::nullopt, 100);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(rows->size(), 4u);  // the list's create and its three pages
  // As in the feed, a limit of 0 counts as 1.
  EXPECT_EQ(entity_history(state(), list.uuid, std::nullopt, 0).value().size(), 1u);
}

TEST_F(HistoryTest, SearchFindsPagesAndWritesAnUnfiniteRankAsNull) {
  // Blank search text gives an empty result, neither an error nor every row.
  EXPECT_TRUE(search_all(state(), "   ").value().empty());
  // The beginning of a word is enough and case does not count: walr finds Walrus.
  auto hits = search_all(state(), "walr");
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 3u);
  EXPECT_EQ(hits->at(0).kind, "saved_page");
  EXPECT_EQ(hits->at(0).context, "First");

  SearchHitDto hit = hits->at(0);
  // JSON has no NaN or infinity, so both must become null for the text to stay parseable.
  hit.rank = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(to_json_text(hit).find("\"rank\":null,"), std::string::npos);
  hit.rank = std::numeric_limits<double>::infinity();
  EXPECT_NE(to_json_text(hit).find("\"rank\":null,"), std::string::npos);
}

TEST_F(HistoryTest, StorageAddsTheLowerCaseCopiesOfTheSignedInUser) {
  // Only a and b count, 1000 + 2000 = 3000 bytes. The upper-case extension, the .txt file and the
  // file in a subfolder must add nothing.
  write_file(pages_dir() / "a.mhtml", std::string(1000, 'a'));
  write_file(pages_dir() / "b.mhtml", std::string(2000, 'b'));
  write_file(pages_dir() / "c.MHTML", std::string(700, 'c'));
  write_file(pages_dir() / "d.txt", std::string(5, 'd'));
  write_file(pages_dir() / "deeper" / "e.mhtml", std::string(300, 'e'));

  // Signed out, the breakdown covers the database alone and serves as the baseline for the second
  // half.
  sign_out();
  auto alone = storage_breakdown(state());
  ASSERT_TRUE(alone) << alone.error();
  std::int64_t page_bytes = 0;
  // Page count times page size is the database's size in bytes, so the categories must add up to
  // exactly that.
  sql([&](const Connection& conn) {
    page_bytes = conn.query_row<std::int64_t>(
                         "SELECT (SELECT page_count FROM pragma_page_count) * (SELECT page_size FROM pragma_page_size)",
                         {})
                     .value();
  });
  EXPECT_EQ(total(*alone), page_bytes);

  sign_in();
  auto with_pages = storage_breakdown(state());
  ASSERT_TRUE(with_pages) << with_pages.error();
  // The default of 0 covers a signed-out breakdown that has no "reading" entry.
  EXPECT_EQ((*with_pages)["reading"].get<std::int64_t>(), alone->value("reading", std::int64_t{0}) + 3000);
  EXPECT_EQ(total(*with_pages), page_bytes + 3000);
}

using HistoryClosedTest = testing::AppTest;

TEST_F(HistoryClosedTest, EveryCommandAnswersNoDatabaseOpen) {
  // The entity "x" is unknown too, yet the closed database is what gets reported.
  const std::string closed = "no database open";
  EXPECT_EQ(history_feed(state(), std::nullopt, 10, {}).error(), closed);
  EXPECT_EQ(entity_history(state(), "x", std::nullopt, 10).error(), closed);
  EXPECT_EQ(search_all(state(), "x").error(), closed);
  EXPECT_EQ(storage_breakdown(state()).error(), closed);
}

}  // namespace
}  // namespace app_lib::commands
