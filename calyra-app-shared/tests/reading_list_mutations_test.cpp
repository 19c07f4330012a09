// The reading-list mutations: the exact operations of lists and saved
// pages, one delete for a list with pages, and refusals that record nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_core/models/reading_list.h"
#include "calyra_core/models/saved_page.h"
#include "support/mutation_db.h"

namespace calyra_app_shared::testing {
namespace {

namespace reading_list = calyra_core::models::reading_list;
namespace saved_page = calyra_core::models::saved_page;
using Rows = std::vector<LogRow>;

// Runs the mutation functions against a test database and compares the log they leave with exact
// rows of type, uuid, operation, field and value. SetUp and add_page write through the model
// functions, which leave no log rows, so a test can compare the whole log with just the rows its
// own mutations should add. Expected uuids and timestamps are read back from the stored rows,
// since they are not known in advance. The database and the hook handed to the mutations come from
// the MutationTest base.
class ReadingListMutationTest : public MutationTest {
 protected:
  void SetUp() override {
    later = must(reading_list::add(conn(), "Later"));
    work = must(reading_list::add(conn(), "Work"));
    later_uuid = list_uuid(later);
  }
  // Adds straight through the model, past the hook, so that seeding a page leaves the log empty.
  // The deletion test relies on this when it expects a single row in the whole log.
  std::int64_t add_page(std::int64_t in_list) {
    return must(saved_page::add(conn(), in_list, "https://example.com/a", "A"));
  }
  std::string list_uuid(std::int64_t id) { return must(reading_list::get(conn(), id)).uuid; }
  // Reads the row afresh at each call, and still finds a page that has been deleted, which is how
  // the deletion test can look at deleted_at.
  saved_page::SavedPage page(std::int64_t id) { return must(saved_page::get(conn(), id)); }
  // SQLite's date('now') is the UTC date, so the expected value does not follow the local time
  // zone of the machine.
  std::string today() { return must(conn().query_row<std::string>("SELECT date('now')")); }

  std::int64_t later = 0, work = 0;
  std::string later_uuid;
};

// The value is JSON text, not a bare string: a name arrives with its own quotes, and a cleared
// field is the four letters null. That differs from std::nullopt, which the create and delete rows
// use for a field or value they do not have.
LogRow update(const char* type, const std::string& uuid, const char* field, std::string value) {
  return LogRow{type, uuid, "update", field, std::move(value)};
}

TEST_F(ReadingListMutationTest, CreatesRecordTheirStoredMembers) {
  const std::int64_t list = must(mutations::add_reading_list(conn(), "  Recipes ", fake.hook()));
  const std::int64_t p =
      must(mutations::add_saved_page(conn(), later, " https://example.com/x?a=1&b=\"2\" ", "\tSoup ", fake.hook()));
  // The values are compared as text, so the order of the JSON keys and the escaped quotes in the
  // url count too. The names were given with blanks around them and must be logged trimmed. The
  // page names its list by uuid rather than by the local row id, and position 3000 belongs to a
  // list added after the two from SetUp.
  EXPECT_EQ(log_rows(),
            (Rows{LogRow{"reading_list", list_uuid(list), "create", std::nullopt,
                         R"({"name":"Recipes","position":3000})"},
                  LogRow{"saved_page", page(p).uuid, "create", std::nullopt,
                         R"({"reading_list_uuid":")" + later_uuid +
                             R"(","title":"Soup","url":"https://example.com/x?a=1&b=\"2\""})"}}));
  EXPECT_EQ(page(p).updated_at, last_timestamp());
}

TEST_F(ReadingListMutationTest, UpdatesRecordTheirValues) {
  const std::int64_t p = add_page(later);
  const std::string u = page(p).uuid;
  struct Case {
    const char* name;
    std::function<mutations::MutationResult<void>()> mutate;
    std::function<LogRow()> expected;  // built after the write, from the stored row
  };
  // The cases run in order on the same page and build on each other: the second move finds the
  // page already in "Work", unarchiving needs the archived page before it, and clearing the icon
  // needs the one just set. Reordering them changes what they test.
  const std::vector<Case> cases = {
      {"list renamed, trimmed", [&] { return mutations::rename_reading_list(conn(), work, " Office ", fake.hook()); },
       [&] { return update("reading_list", list_uuid(work), "name", R"("Office")"); }},
      {"moved to another list", [&] { return mutations::move_saved_page(conn(), p, work, fake.hook()); },
       [&] { return update("saved_page", u, "reading_list_uuid", "\"" + list_uuid(work) + "\""); }},
      {"moved to the list it is in", [&] { return mutations::move_saved_page(conn(), p, work, fake.hook()); },
       [&] { return update("saved_page", u, "reading_list_uuid", "\"" + list_uuid(work) + "\""); }},
      {"archived", [&] { return mutations::set_page_archived(conn(), p, true, fake.hook()); },
       [&] { return update("saved_page", u, "archived_at", "\"" + page(p).archived_at.value_or("?") + "\""); }},
      {"unarchived", [&] { return mutations::set_page_archived(conn(), p, false, fake.hook()); },
       [&] { return update("saved_page", u, "archived_at", "null"); }},
      {"completed on a date",
       [&] { return mutations::set_page_completed(conn(), p, true, std::string("2026-01-05"), fake.hook()); },
       [&] { return update("saved_page", u, "complete", R"({"completed":true,"completed_at":"2026-01-05"})"); }},
      {"completed today", [&] { return mutations::set_page_completed(conn(), p, true, std::nullopt, fake.hook()); },
       [&] {
         return update("saved_page", u, "complete", R"({"completed":true,"completed_at":")" + today() + "\"}");
       }},
      {"reopened, the date ignored",
       [&] { return mutations::set_page_completed(conn(), p, false, std::string("2026-01-05"), fake.hook()); },
       [&] { return update("saved_page", u, "complete", R"({"completed":false,"completed_at":null})"); }},
      {"icon set",
       [&] {
         return mutations::set_page_favicon(conn(), p, std::string("data:image/png;base64,iVBO"), fake.hook());
       },
       [&] { return update("saved_page", u, "favicon", R"("data:image/png;base64,iVBO")"); }},
      {"icon cleared", [&] { return mutations::set_page_favicon(conn(), p, std::nullopt, fake.hook()); },
       [&] { return update("saved_page", u, "favicon", "null"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = log_rows().size();
    must(c.mutate());
    const Rows rows = log_rows();
    // An assertion rather than an expectation, because rows.back() is only the row of this case if
    // exactly one was added. It also shows that a move to the same list is still logged.
    ASSERT_EQ(rows.size(), before + 1);
    // The expected row is built only now because the archived case reads the timestamp the
    // mutation has just stored. If none was stored, value_or("?") turns that into a plain
    // mismatch.
    EXPECT_EQ(rows.back(), c.expected());
  }
}

TEST_F(ReadingListMutationTest, DeletingAListWithPagesRecordsOneDelete) {
  const std::int64_t p = add_page(later);
  add_page(later);
  must(mutations::delete_reading_list(conn(), later, fake.hook()));
  // Two pages go with the list, yet the log holds the list's row alone, with neither field nor
  // value.
  EXPECT_EQ(log_rows(), (Rows{LogRow{"reading_list", later_uuid, "delete", std::nullopt, std::nullopt}}));
  EXPECT_TRUE(page(p).deleted_at.has_value());
  // A page deleted once more still records its own delete.
  must(mutations::delete_saved_page(conn(), p, fake.hook()));
  EXPECT_EQ(log_rows().back(), (LogRow{"saved_page", page(p).uuid, "delete", std::nullopt, std::nullopt}));
}

TEST_F(ReadingListMutationTest, RefusalsAndMissingRowsRecordNothing) {
  const std::int64_t p = add_page(later);
  // No row has the id 999, as the fixture makes two lists and this test one page. Writing a page
  // into an absent list fails on the foreign key, while changing or deleting an absent row fails
  // on the lookup. The blank address is refused as an argument although its list exists.
  expect_refused({
      {"blank address", [&] { return error_of(mutations::add_saved_page(conn(), later, " \t ", "t", fake.hook())); },
       "invalid argument: url cannot be empty"},
      {"page of no list",
       [&] { return error_of(mutations::add_saved_page(conn(), 999, "https://example.com", "t", fake.hook())); },
       "sqlite: FOREIGN KEY constraint failed"},
      {"move to no list", [&] { return error_of(mutations::move_saved_page(conn(), p, 999, fake.hook())); },
       "sqlite: FOREIGN KEY constraint failed"},
      {"rename of no list", [&] { return error_of(mutations::rename_reading_list(conn(), 999, "x", fake.hook())); },
       "sqlite: Query returned no rows"},
      {"archive of no page", [&] { return error_of(mutations::set_page_archived(conn(), 999, true, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"delete of no list", [&] { return error_of(mutations::delete_reading_list(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"delete of no page", [&] { return error_of(mutations::delete_saved_page(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
  });
}

}  // namespace
}  // namespace calyra_app_shared::testing
