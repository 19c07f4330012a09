// The note database mutations: per mutation, the exact operations (type,
// uuid, operation, field, value bytes); updates that carry every member read
// back; data and configurations travelling as JSON strings; and that an id
// of no row records nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/note_db.h"
#include "calyra_core/models/note_db.h"
#include "calyra_core/models/note_page.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::testing {
namespace {

namespace note_db = calyra_core::models::note_db;
namespace note_page = calyra_core::models::note_page;
using mutations::ResealHook;
using Rows = std::vector<LogRow>;

// The log row expected from a create: no field, and the whole stored row as JSON. The value is
// compared byte for byte, so the order of its keys matters as well.
LogRow create(const char* type, const std::string& uuid, std::string value) {
  return LogRow{type, uuid, "create", std::nullopt, std::move(value)};
}
// An update puts the name of a group of members in the field, "settings" or "data" in these tests,
// and their values as one JSON object in the value.
LogRow update(const char* type, const std::string& uuid, const char* field, std::string value) {
  return LogRow{type, uuid, "update", field, std::move(value)};
}
// A delete carries neither field nor value; the uuid says it all.
LogRow remove(const char* type, const std::string& uuid) {
  return LogRow{type, uuid, "delete", std::nullopt, std::nullopt};
}

// Gives each test a page of kind "database" to hang tables and views on. The tests set up their
// rows through the model functions, which record nothing, so the log holds just what the mutations
// under test wrote.
class NoteDbMutationTest : public MutationTest {
 protected:
  void SetUp() override {
    // Goes through the model for the same reason: a page added by a mutation would put its own
    // create at the head of every expected log.
    page = must(note_page::add(conn(), std::nullopt, "Books", "database", std::nullopt)).id;
    page_uuid = must(note_page::get(conn(), page)).uuid;
  }

  // The mutations return and take local ids, while the log names rows by uuid. These lookups turn
  // one into the other.
  std::string table_uuid(std::int64_t id) { return must(note_db::get_table(conn(), id)).uuid; }
  std::string field_uuid(std::int64_t id) { return must(note_db::get_field(conn(), id)).uuid; }
  std::string row_uuid(std::int64_t id) { return must(note_db::get_row(conn(), id)).uuid; }
  std::string view_uuid(std::int64_t id) { return must(note_db::get_view(conn(), id)).uuid; }
  std::int64_t count(std::string_view sql) { return must(conn().query_row<std::int64_t>(sql)); }

  std::int64_t page = 0;
  std::string page_uuid;
};

// Covers what a create records after the model has stored the row: names come out trimmed, so "
// Reading \t" is logged as "Reading", and positions go up in steps of 1000 within each parent and
// kind. The two tables get 1000 and 2000, the three rows 1000 to 3000, and the field starts at
// 1000 again.
TEST_F(NoteDbMutationTest, CreatesRecordTheStoredRowWithItsParent) {
  const std::int64_t table = must(mutations::add_note_db_table(conn(), page, "  Reading \t", fake.hook()));
  const std::int64_t second = must(mutations::add_note_db_table(conn(), page, "Other", fake.hook()));
  // The configuration holds an escaped quote to check the nesting. It travels as a string inside
  // the JSON value, so its quotes are escaped once more, and the \" in it becomes \\\" in the log.
  const std::int64_t field =
      must(mutations::add_note_db_field(conn(), table, " Author ", "text", R"({"width":120,"q":"\""})", fake.hook()));
  const std::int64_t row = must(mutations::add_note_db_row(conn(), table, "{}", fake.hook()));
  const std::int64_t next_row =
      must(mutations::add_note_db_row(conn(), table, R"({"f1":"Dune"})", fake.hook()));
  // Data is carried as text and not parsed, so even text that is no JSON is stored and logged
  // unchanged.
  const std::int64_t odd_row = must(mutations::add_note_db_row(conn(), table, "not json at all", fake.hook()));
  // Added and deleted through the model, so neither step appears in the log expected below.
  must(note_db::delete_view(conn(), must(note_db::add_view(conn(), page, "gone", "board", "{}")), kOpTime));
  const std::int64_t view = must(mutations::add_note_db_view(conn(), page, " All ", "table", "{}", fake.hook()));
  const std::int64_t next_view = must(mutations::add_note_db_view(conn(), page, "Board", "board", "[1]", fake.hook()));
  const std::string t = table_uuid(table);
  EXPECT_EQ(log_rows(),
            (Rows{create("note_db_table", t,
                         R"({"name":"Reading","page_uuid":")" + page_uuid + R"(","position":1000,"visible":true})"),
                  create("note_db_table", table_uuid(second),
                         R"({"name":"Other","page_uuid":")" + page_uuid + R"(","position":2000,"visible":true})"),
                  create("note_db_field", field_uuid(field),
                         R"({"config":"{\"width\":120,\"q\":\"\\\"\"}","field_type":"text","name":"Author",)"
                         R"("position":1000,"table_uuid":")" + t + "\"}"),
                  create("note_db_row", row_uuid(row), R"({"data":"{}","position":1000,"table_uuid":")" + t + "\"}"),
                  create("note_db_row", row_uuid(next_row),
                         R"({"data":"{\"f1\":\"Dune\"}","position":2000,"table_uuid":")" + t + "\"}"),
                  create("note_db_row", row_uuid(odd_row),
                         R"({"data":"not json at all","position":3000,"table_uuid":")" + t + "\"}"),
                  // The deleted view's position does not count.
                  create("note_db_view", view_uuid(view),
                         R"({"config":"{}","is_default":false,"name":"All","page_uuid":")" + page_uuid +
                             R"(","position":1000,"view_type":"table","visible":true})"),
                  create("note_db_view", view_uuid(next_view),
                         R"({"config":"[1]","is_default":false,"name":"Board","page_uuid":")" + page_uuid +
                             R"(","position":2000,"view_type":"board","visible":true})")}));
}

// Each update logs all the members of its group, changed or not, as they stand after the write.
// The cases share one table, field, row and view and run in order, so each expected value builds
// on the cases before it: the second still has the name "Shelf" from the first. Moving a case
// changes what later ones must expect.
TEST_F(NoteDbMutationTest, UpdatesCarryEveryMemberReadBack) {
  const std::int64_t table = must(note_db::add_table(conn(), page, "Reading"));
  const std::int64_t field = must(note_db::add_field(conn(), table, "Author", "text", "{}"));
  const std::int64_t row = must(note_db::add_row(conn(), table, R"({"a":1})"));
  const std::int64_t view = must(note_db::add_view(conn(), page, "All", "table", "{}"));
  const std::string t = table_uuid(table), f = field_uuid(field), r = row_uuid(row), v = view_uuid(view);
  struct Case {
    const char* name;
    // Takes the hook as an argument, so that the loop can hand each case a fresh one from the
    // fixture.
    std::function<mutations::MutationResult<void>(const ResealHook&)> run;
    LogRow expected;
  };
  const std::vector<Case> cases = {
      {"table renamed, trimmed",
       [&](auto& h) { return mutations::update_note_db_table(conn(), table, {.name = " Shelf "}, h); },
       update("note_db_table", t, "settings", R"({"name":"Shelf","position":1000,"visible":true})")},
      {"table hidden and moved",
       [&](auto& h) { return mutations::update_note_db_table(conn(), table, {.visible = false, .position = -5}, h); },
       update("note_db_table", t, "settings", R"({"name":"Shelf","position":-5,"visible":false})")},
      {"field config only",
       [&](auto& h) { return mutations::update_note_db_field(conn(), field, {.config = R"({"x":"y"})"}, h); },
       update("note_db_field", f, "settings",
              R"({"config":"{\"x\":\"y\"}","field_type":"text","name":"Author","position":1000})")},
      {"field all",
       [&](auto& h) {
         return mutations::update_note_db_field(
             conn(), field, {.name = "Writer ", .field_type = "select", .config = "oops", .position = 0}, h);
       },
       update("note_db_field", f, "settings",
              R"({"config":"oops","field_type":"select","name":"Writer","position":0})")},
      {"row position only",
       [&](auto& h) { return mutations::update_note_db_row(conn(), row, {.position = 4500}, h); },
       update("note_db_row", r, "data", R"({"data":"{\"a\":1}","position":4500})")},
      {"row data only",
       [&](auto& h) { return mutations::update_note_db_row(conn(), row, {.data = "{not json"}, h); },
       update("note_db_row", r, "data", R"({"data":"{not json","position":4500})")},
      {"nothing given", [&](auto& h) { return mutations::update_note_db_row(conn(), row, {}, h); },
       update("note_db_row", r, "data", R"({"data":"{not json","position":4500})")},
      {"view position only",
       [&](auto& h) { return mutations::update_note_db_view(conn(), view, {.position = 3000}, h); },
       update("note_db_view", v, "settings",
              R"({"config":"{}","is_default":false,"name":"All","position":3000,"view_type":"table","visible":true})")},
      {"view flags and type",
       [&](auto& h) {
         return mutations::update_note_db_view(
             conn(), view, {.name = " Mine", .view_type = "board", .visible = false, .is_default = true}, h);
       },
       update("note_db_view", v, "settings",
              R"({"config":"{}","is_default":true,"name":"Mine","position":3000,"view_type":"board",)"
              R"("visible":false})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew before each case, because the log keeps growing through the loop.
    const std::size_t before = log_rows().size();
    must(c.run(fake.hook()));
    const Rows rows = log_rows();
    // Exactly one operation per update, and that holds for the case that gives nothing: it still
    // records the stored data and position. The assertion also makes sure that there is a last row
    // to read below.
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back(), c.expected);
  }
  // The row carries its operation's timestamp.
  EXPECT_EQ(must(note_db::get_view(conn(), view)).updated_at, last_timestamp());
}

// Deleting a table also marks its fields and rows as deleted, but the log gets a single delete
// that names the table.
TEST_F(NoteDbMutationTest, ATableDeleteIsOneOperationForItsFieldsAndRows) {
  const std::int64_t table = must(note_db::add_table(conn(), page, "Reading"));
  for (int i = 0; i < 3; ++i) must(note_db::add_field(conn(), table, "f", "text", "{}"));
  for (int i = 0; i < 10; ++i) must(note_db::add_row(conn(), table, "{}"));
  // The view belongs to the page and not to the table, so it has to outlive the delete.
  must(note_db::add_view(conn(), page, "All", "table", "{}"));
  const std::string t = table_uuid(table);
  must(mutations::delete_note_db_table(conn(), table, fake.hook()));
  EXPECT_EQ(log_rows(), (Rows{remove("note_db_table", t)}));
  // The counts are summed over the three kinds of row that a table delete touches. The database is
  // fresh, so nothing else adds to them.
  const std::int64_t tombstones = count("SELECT COUNT(*) FROM note_db_tables WHERE deleted_at IS NOT NULL") +
                                  count("SELECT COUNT(*) FROM note_db_fields WHERE deleted_at IS NOT NULL") +
                                  count("SELECT COUNT(*) FROM note_db_rows WHERE deleted_at IS NOT NULL");
  // One table, three fields and ten rows make 14.
  EXPECT_EQ(tombstones, 14);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_db_views WHERE deleted_at IS NULL"), 1);
}

// The row is deleted twice on purpose. The second call succeeds and records the same uuid again,
// so the lookup has to find a row that is already a tombstone.
TEST_F(NoteDbMutationTest, DeletesRecordTheUuidReadBeforeTheWriteEachTime) {
  const std::int64_t table = must(note_db::add_table(conn(), page, "Reading"));
  const std::int64_t field = must(note_db::add_field(conn(), table, "f", "text", "{}"));
  const std::int64_t row = must(note_db::add_row(conn(), table, "{}"));
  const std::int64_t view = must(note_db::add_view(conn(), page, "All", "table", "{}"));
  // Read while the rows are still live, as the expected log needs the uuids after the deletes.
  const std::string f = field_uuid(field), r = row_uuid(row), v = view_uuid(view);
  must(mutations::delete_note_db_field(conn(), field, fake.hook()));
  must(mutations::delete_note_db_row(conn(), row, fake.hook()));
  must(mutations::delete_note_db_row(conn(), row, fake.hook()));
  must(mutations::delete_note_db_view(conn(), view, fake.hook()));
  EXPECT_EQ(log_rows(), (Rows{remove("note_db_field", f), remove("note_db_row", r), remove("note_db_row", r),
                              remove("note_db_view", v)}));
}

// The id 99 belongs to no row in the fresh database. An add fails at the insert, where the missing
// parent breaks the foreign key; an update or delete fails because its row cannot be read. Hence
// the two error texts.
TEST_F(NoteDbMutationTest, AnIdOfNoRowRecordsNothing) {
  struct Case {
    const char* name;
    // Returns the error as text, so that mutations with different result types fit into one table
    // of cases.
    std::function<std::string(const ResealHook&)> run;
    std::string error;
  };
  const std::string no_rows = "sqlite: Query returned no rows";
  const std::string foreign_key = "sqlite: FOREIGN KEY constraint failed";
  const std::vector<Case> cases = {
      {"table of no page", [&](auto& h) { return error_of(mutations::add_note_db_table(conn(), 99, "t", h)); },
       foreign_key},
      {"field of no table",
       [&](auto& h) { return error_of(mutations::add_note_db_field(conn(), 99, "f", "text", "{}", h)); }, foreign_key},
      {"row of no table", [&](auto& h) { return error_of(mutations::add_note_db_row(conn(), 99, "{}", h)); },
       foreign_key},
      {"view of no page",
       [&](auto& h) { return error_of(mutations::add_note_db_view(conn(), 99, "v", "table", "{}", h)); }, foreign_key},
      {"table update", [&](auto& h) { return error_of(mutations::update_note_db_table(conn(), 99, {.name = "x"}, h)); },
       no_rows},
      {"field update", [&](auto& h) { return error_of(mutations::update_note_db_field(conn(), 99, {.name = "x"}, h)); },
       no_rows},
      {"row update", [&](auto& h) { return error_of(mutations::update_note_db_row(conn(), 99, {.data = "{}"}, h)); },
       no_rows},
      {"view update", [&](auto& h) { return error_of(mutations::update_note_db_view(conn(), 99, {.name = "x"}, h)); },
       no_rows},
      {"table delete", [&](auto& h) { return error_of(mutations::delete_note_db_table(conn(), 99, h)); }, no_rows},
      {"field delete", [&](auto& h) { return error_of(mutations::delete_note_db_field(conn(), 99, h)); }, no_rows},
      {"row delete", [&](auto& h) { return error_of(mutations::delete_note_db_row(conn(), 99, h)); }, no_rows},
      {"view delete", [&](auto& h) { return error_of(mutations::delete_note_db_view(conn(), 99, h)); }, no_rows},
  };
  // Taken once for all the cases, since none of them may change anything. A case that left
  // something behind would fail the later comparisons too.
  const std::string before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(fake.hook()), c.error);
    EXPECT_EQ(snapshot(), before);
  }
  // The failures come before anything is handed to the hook, so after all twelve cases it has not
  // been called.
  EXPECT_TRUE(fake.calls.empty());
}

// The row and its log entry stand or fall together: when the hook reports an error, the mutation
// returns it and the database is as it was before the call.
TEST_F(NoteDbMutationTest, AFailingHookLeavesNoRow) {
  const std::int64_t table = must(note_db::add_table(conn(), page, "Reading"));
  const std::string before = snapshot();
  // Set after the table is added. That add goes through the model and takes no hook, so the
  // failure falls on the mutation under test.
  fake.fail_at = 0;
  EXPECT_EQ(error_of(mutations::add_note_db_row(conn(), table, "{}", fake.hook())), "vault 'Private' is locked");
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace calyra_app_shared::testing
