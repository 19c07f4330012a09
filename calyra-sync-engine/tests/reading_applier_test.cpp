// Pulled reading list and saved page operations.
#include <gtest/gtest.h>

#include "calyra_sync_engine/appliers/reading.h"
#include "support/apply_fixture.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
using reading::apply_reading_list;
using reading::apply_saved_page;

// Covers lists and the pages saved in them. The page starts with an excerpt, an icon and a size,
// so that a test can tell which columns a delete blanks and which it keeps. Both records start at
// kT0, and updates must be newer than that to count.
class ReadingApplier : public ::testing::Test {
 protected:
  // List "L" with page "P" (created at kT0 through the appliers).
  void SetUp() override {
    db.create(apply_reading_list, "L", R"({"name":"Later","position":5})");
    db.create(apply_saved_page, "P",
              R"({"reading_list_uuid":"L","url":"https://a.example/","title":"A","excerpt":"x",)"
              R"("favicon":"data:image/png;base64,AA==","content_size_bytes":10})");
  }
  // Reads one column of page P. The name is copied into a string first because a string view
  // cannot be added to a literal.
  SqlValue page(std::string_view column) {
    return db.cell("SELECT " + std::string(column) + " FROM saved_pages WHERE uuid = 'P'");
  }
  ApplyDb db;
};

TEST_F(ReadingApplier, ListCreateDefaultsAndPositionAfterLiveLists) {
  // An array is valid JSON but has no members, so the create goes ahead with defaults. The
  // position is 1000 after L's 5.
  EXPECT_EQ(db.apply(apply_reading_list, "L2", "create", {}, "[1,2]", kT1), "ok");
  EXPECT_EQ(db.row("SELECT name, position, updated_at FROM reading_lists WHERE uuid = 'L2'"),
            (SqlRow{SqlValue("Untitled"), SqlValue(1005), SqlValue(kT1)}));
  // A real fraction counts as absent; a whole number written as a float is
  // that integer.
  EXPECT_EQ(db.apply(apply_reading_list, "L3", "create", {}, R"({"position":1500.5})", kT1), "ok");
  // 1500.5 is not used, so the position is computed from the highest list: 1005 plus 1000 gives
  // 2005.
  EXPECT_EQ(db.cell("SELECT position FROM reading_lists WHERE uuid = 'L3'"), SqlValue(2005));
  EXPECT_EQ(db.apply(apply_reading_list, "L4", "create", {}, R"({"position":1500.0})", kT1), "ok");
  EXPECT_EQ(db.cell("SELECT position FROM reading_lists WHERE uuid = 'L4'"), SqlValue(1500));
}

// The create at kT2 is later than the delete at kT1 and still changes nothing. A deleted uuid
// stays deleted, and the blanked name is not filled in again.
TEST_F(ReadingApplier, ListCreateNeverRevivesADeletedUuid) {
  ASSERT_EQ(db.apply(apply_reading_list, "L", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_reading_list, "L", "create", {}, R"({"name":"Again"})", kT2), "ok");
  EXPECT_EQ(db.row("SELECT name, deleted_at FROM reading_lists WHERE uuid = 'L'"),
            (SqlRow{SqlValue(""), SqlValue(kT1)}));
}

TEST_F(ReadingApplier, ListUpdates) {
  EXPECT_EQ(db.apply(apply_reading_list, "L", "update", "name", R"("Soon")", kT1), "ok");
  // A null name is skipped without moving updated_at, which is why the next expectation still
  // finds kT1 and a later update at kT2 can pass the gate.
  EXPECT_EQ(db.apply(apply_reading_list, "L", "update", "name", "null", kT2), "ok");
  EXPECT_EQ(db.row("SELECT name, updated_at FROM reading_lists WHERE uuid = 'L'"),
            (SqlRow{SqlValue("Soon"), SqlValue(kT1)}));
  // The text "7" is not read as a number. The position becomes 0 and is written, unlike the null
  // name, which is ignored.
  EXPECT_EQ(db.apply(apply_reading_list, "L", "update", "position", R"("7")", kT2), "ok");
  EXPECT_EQ(db.cell("SELECT position FROM reading_lists WHERE uuid = 'L'"), SqlValue(0));
  EXPECT_EQ(db.apply(apply_reading_list, "L", "update", "colour", R"("red")", kT3),
            "unknown reading_list update field: colour");
  EXPECT_EQ(db.apply(apply_reading_list, "L", "update", {}, {}, kT3), "invalid argument: update requires field");
  // The operation name is checked with its case, and an unknown one is reported as such although
  // the field is missing too.
  EXPECT_EQ(db.apply(apply_reading_list, "L", "Update", {}, {}, kT3),
            "invalid argument: unknown reading_list operation: Update");
}

TEST_F(ReadingApplier, ListDeleteTombstonesItsLivePagesFirst) {
  // Q is deleted before its list, to show below that a page with its own tombstone keeps its time
  // kT1.
  ASSERT_EQ(db.apply(apply_saved_page, "Q", "create", {}, R"({"reading_list_uuid":"L"})", kT0), "ok");
  ASSERT_EQ(db.apply(apply_saved_page, "Q", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_reading_list, "L", "delete", {}, {}, kT2), "ok");
  // The texts become empty and the icon null, but the size stays 10: it is not among the blanked
  // columns.
  EXPECT_EQ(db.row("SELECT url, title, excerpt, favicon, deleted_at, updated_at, content_size_bytes "
                   "FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue(""), SqlValue(""), SqlValue(""), SqlValue(), SqlValue(kT2), SqlValue(kT2), SqlValue(10)}));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM saved_pages WHERE uuid = 'Q'"), SqlValue(kT1));
  EXPECT_EQ(db.row("SELECT name, deleted_at FROM reading_lists WHERE uuid = 'L'"),
            (SqlRow{SqlValue(""), SqlValue(kT2)}));
  EXPECT_EQ(db.apply(apply_reading_list, "nope", "delete", {}, {}, kT2), "ok");
}

TEST_F(ReadingApplier, PageCreateDefaults) {
  // A size with a fraction is not an integer and is stored as null. All the other columns show
  // what a page gets when only its list is named.
  EXPECT_EQ(db.apply(apply_saved_page, "Q", "create", {}, R"({"reading_list_uuid":"L","content_size_bytes":1.5})", kT1),
            "ok");
  EXPECT_EQ(db.row("SELECT url, title, excerpt, completed, completed_at, content_status, content_size_bytes, "
                   "favicon, created_at, updated_at, archived_at FROM saved_pages WHERE uuid = 'Q'"),
            (SqlRow{SqlValue(""), SqlValue("Untitled"), SqlValue(""), SqlValue(0), SqlValue(), SqlValue("pending"),
                    SqlValue(), SqlValue(), SqlValue(kT1), SqlValue(kT1), SqlValue()}));
}

// A page needs a list row to point at, but the row may be a tombstone. An unknown list or a
// non-string uuid drops the create.
TEST_F(ReadingApplier, PageCreateNeedsAKnownListDeletedOrNot) {
  EXPECT_EQ(db.apply(apply_saved_page, "Q", "create", {}, R"({"reading_list_uuid":"nope"})", kT1), "ok");
  EXPECT_EQ(db.apply(apply_saved_page, "R", "create", {}, R"({"reading_list_uuid":5})", kT1), "ok");
  // The one page is P from the fixture, so neither Q nor R was stored.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM saved_pages"), 1);
  ASSERT_EQ(db.apply(apply_reading_list, "L", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(
      db.apply(apply_saved_page, "S", "create", {}, R"({"reading_list_uuid":"L","created_at":"2020-01-01"})", kT2),
      "ok");
  // The creation time comes from the value when one is sent, and from the operation's time when
  // not.
  EXPECT_EQ(db.cell("SELECT created_at FROM saved_pages WHERE uuid = 'S'"), SqlValue("2020-01-01"));
  EXPECT_EQ(db.apply(apply_saved_page, "T", "create", {}, "{oops", kT2).rfind("invalid argument: ", 0), 0u);
}

// A missing value and the JSON text null are separate inputs, so the value is optional: nullopt
// means that the operation carries none.
struct PageUpdate {
  const char* field;
  std::optional<const char*> value;
  const char* column;
  SqlValue expected;  // the column afterwards
};

// Clearing depends on the column. A null excerpt becomes empty text, a null status returns to
// "pending", and an icon that is not text becomes null. Malformed JSON for the size gives null
// instead of an error. The last size is 2^64 - 1, too large for a signed 64-bit integer, and also
// ends as null, replacing the 2048 before it.
TEST_F(ReadingApplier, PageFieldUpdates) {
  const PageUpdate cases[] = {
      {"title", R"("B")", "title", SqlValue("B")},
      {"excerpt", "null", "excerpt", SqlValue("")},
      {"excerpt", R"("why")", "excerpt", SqlValue("why")},
      {"favicon", "3", "favicon", SqlValue()},
      {"archived_at", R"("2024-05-02")", "archived_at", SqlValue("2024-05-02")},
      {"archived_at", std::nullopt, "archived_at", SqlValue()},
      {"completed_at", R"("2024-05-03")", "completed_at", SqlValue("2024-05-03")},
      {"content_status", "null", "content_status", SqlValue("pending")},
      {"content_status", R"("available")", "content_status", SqlValue("available")},
      {"content_size_bytes", "{oops", "content_size_bytes", SqlValue()},
      {"content_size_bytes", "2048", "content_size_bytes", SqlValue(2048)},
      {"content_size_bytes", "18446744073709551615", "content_size_bytes", SqlValue()},
  };
  std::string ts = "2024-05-01 10:00:01.000";
  for (const PageUpdate& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.value_or("(absent)"));
    ts[ts.size() - 1]++;  // every case a millisecond later than the one before
    EXPECT_EQ(db.apply(apply_saved_page, "P", "update", c.field,
                       c.value ? std::optional<std::string_view>(*c.value) : std::nullopt, ts),
              "ok");
    EXPECT_EQ(page(c.column), c.expected);
    // Each of these cases counts as a write and moves the time, even one whose value was unusable.
    EXPECT_EQ(page("updated_at"), SqlValue(ts));
  }
}

// Three reasons to write nothing: a null title, a move to an unknown list, and a time equal to the
// stored one. All answer "ok" and leave updated_at at kT0.
TEST_F(ReadingApplier, PageUpdatesThatWriteNothing) {
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "title", "null", kT1), "ok");
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "reading_list_uuid", R"("nope")", kT1), "ok");
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "title", R"("Same time")", kT0), "ok");
  EXPECT_EQ(db.row("SELECT title, updated_at FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue("A"), SqlValue(kT0)}));
  // The url has no update: an unknown field when the gate passes, a no-op when not.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "url", R"("x")", kT1), "unknown saved_page update field: url");
  // The gate comes before the check of the field name, so an old update of an unknown field is no
  // error.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "url", R"("x")", kT0), "ok");
  // For the title malformed JSON is an error, whereas the size field takes it as null.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "title", "{oops", kT1).rfind("invalid argument: ", 0), 0u);
}

// The flag and its date move together: a completed page has a date, and clearing the flag clears
// the date.
TEST_F(ReadingApplier, PageCompletion) {
  // Without a completion time in the value, the date part of the operation's time is used.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "complete", R"({"completed":true})", kT1), "ok");
  EXPECT_EQ(db.row("SELECT completed, completed_at FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue(1), SqlValue("2024-05-01")}));
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "complete",
                     R"({"completed":true,"completed_at":"2024-04-30 08:00:00"})", kT2),
            "ok");
  EXPECT_EQ(page("completed_at"), SqlValue("2024-04-30 08:00:00"));
  // This field takes a bare boolean instead of an object. False also removes the completion time
  // set before.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "completed", "false", kT3), "ok");
  EXPECT_EQ(db.row("SELECT completed, completed_at FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue(0), SqlValue()}));
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "completed", "true", "2024-05-02 00:00:00.000"), "ok");
  EXPECT_EQ(db.row("SELECT completed, completed_at FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue(1), SqlValue("2024-05-02")}));
  // "yes" is not a boolean and counts as not completed, so the completion time sent with it is
  // ignored as well.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "complete", R"({"completed":"yes","completed_at":"z"})",
                     "2024-05-03 00:00:00.000"),
            "ok");
  EXPECT_EQ(db.row("SELECT completed, completed_at FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue(0), SqlValue()}));
}

TEST_F(ReadingApplier, PageMoveAndDelete) {
  // A list can be created without any value. Its name and position then come from the defaults.
  ASSERT_EQ(db.apply(apply_reading_list, "M", "create", {}, {}, kT0), "ok");
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "reading_list_uuid", R"("M")", kT1), "ok");
  // A move sends the list's uuid, but the page stores the local id.
  EXPECT_EQ(page("reading_list_id"), db.cell("SELECT id FROM reading_lists WHERE uuid = 'M'"));
  EXPECT_EQ(db.apply(apply_saved_page, "P", "delete", {}, {}, kT2), "ok");
  // The second delete must not move the time: the page still shows kT2 below.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "delete", {}, {}, kT3), "ok");
  EXPECT_EQ(db.row("SELECT url, title, favicon, deleted_at, content_size_bytes FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue(""), SqlValue(""), SqlValue(), SqlValue(kT2), SqlValue(10)}));
  // A newer update of a text the delete blanked leaves it blank, so that the
  // delete wins in either order; another field still takes it.
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "title", R"("ghost")", kT3), "ok");
  EXPECT_EQ(db.apply(apply_saved_page, "P", "update", "content_size_bytes", "20", "2024-05-01 10:00:04.000"), "ok");
  // The size changes to 20 on the tombstone while the title stays empty and deleted_at stays kT2,
  // so a later update does not bring the page back.
  EXPECT_EQ(db.row("SELECT title, deleted_at, content_size_bytes FROM saved_pages WHERE uuid = 'P'"),
            (SqlRow{SqlValue(""), SqlValue(kT2), SqlValue(20)}));
}

}  // namespace
}  // namespace calyra_sync_engine
