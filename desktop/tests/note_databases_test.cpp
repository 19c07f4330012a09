/*
 * Checks the tables, fields, rows and views that hang off a note page, by adding, listing,
 * updating and deleting them through the commands. Tables and views belong to a page, while fields
 * and rows belong to a table, so a test adds a table before it can add either. SetUp supplies the
 * page in page_. Two rules recur: config and data are stored as plain text, and an update leaves a
 * value alone when its argument is null. Lists sort by position, and a deleted item still resolves
 * by uuid even though it is no longer listed.
 */
#include "app_lib/commands/note_databases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_lib/commands/note_pages.h"
#include "support/notes_fixture.h"

namespace app_lib::commands {
namespace {

using testing::failure;
using testing::kMissingUuid;
using testing::kNoRows;
using testing::ok;

// Texts that must come back byte for byte: none of them is parsed.
const std::vector<std::string> kOpaqueTexts = {"{}", R"({"a":[1,2,{"b":null}]})", "not json at all", "",
                                               "{\"unterminated", "  spaced  ", "ünïcødé ✓"};

// The shared page has the kind database, but the commands do not insist on that: a later test adds
// tables to a plain page and a folder too.
class NoteDatabasesTest : public testing::NotesTest {
 protected:
  void SetUp() override {
    NotesTest::SetUp();
    page_ = ok(add_note_page(state(), std::nullopt, "Books", "database", std::nullopt));
  }
  std::string page_;
};

TEST_F(NoteDatabasesTest, TablesAddListUpdateDelete) {
  EXPECT_TRUE(ok(list_note_db_tables(state(), page_)).empty());
  const std::string first = ok(add_note_db_table(state(), page_, "Read"));
  const std::string second = ok(add_note_db_table(state(), page_, "To read"));
  // Reads the uuid straight from the table to show that the answer of the add command is the key
  // the row is stored under.
  EXPECT_EQ(text("SELECT uuid FROM note_db_tables WHERE name = 'Read'"), first);
  auto tables = ok(list_note_db_tables(state(), page_));
  ASSERT_EQ(tables.size(), 2u);
  // updated_at is copied from the result because its value cannot be known beforehand; the other
  // members are compared with fixed values. The first table gets position 1000 and the next one
  // 2000.
  EXPECT_EQ(tables[0], (NoteDbTableDto{first, page_, "Read", true, 1000, tables[0].updated_at}));
  EXPECT_EQ(tables[1].uuid, second);
  EXPECT_EQ(tables[1].position, 2000);
  EXPECT_EQ(to_json_text(tables[0]), "{\"uuid\":\"" + first + "\",\"pageUuid\":\"" + page_ +
                                         "\",\"name\":\"Read\",\"visible\":true,\"position\":1000,\"updatedAt\":\"" +
                                         tables[0].updated_at + "\"}");

  const std::int64_t log = logged();
  // Three nulls change no value, yet the call succeeds and adds one log entry.
  ASSERT_EQ(ok(update_note_db_table(state(), first, std::nullopt, std::nullopt, std::nullopt)), std::monostate{});
  EXPECT_EQ(logged(), log + 1);  // still recorded
  EXPECT_EQ(ok(list_note_db_tables(state(), page_))[0].name, "Read");
  // Position 3000 moves the table behind the second one at 2000, so the two swap places in the
  // list. Hiding it does not take it off the list.
  ASSERT_TRUE(update_note_db_table(state(), first, "Done", false, 3000));
  tables = ok(list_note_db_tables(state(), page_));
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].uuid, second);
  EXPECT_EQ(tables[1], (NoteDbTableDto{first, page_, "Done", false, 3000, tables[1].updated_at}));

  ASSERT_EQ(ok(delete_note_db_table(state(), first)), std::monostate{});
  ASSERT_EQ(ok(delete_note_db_table(state(), first)), std::monostate{});  // deleted already: resolves
  // Updating a deleted table succeeds but does not bring it back, as the list of one shows.
  ASSERT_TRUE(update_note_db_table(state(), first, "again", std::nullopt, std::nullopt));
  tables = ok(list_note_db_tables(state(), page_));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].uuid, second);
}

TEST_F(NoteDatabasesTest, AnyPageDeletedOrNotOwnsTables) {
  const std::string plain = ok(add_note_page(state(), std::nullopt, "plain", "page", std::nullopt));
  const std::string folder = ok(add_note_page(state(), std::nullopt, "folder", "folder", std::nullopt));
  const std::string gone = ok(add_note_page(state(), std::nullopt, "gone", "database", std::nullopt));
  // The page is deleted before its table and view are added, so the loop proves that adding to a
  // deleted page works, and listing too.
  ASSERT_TRUE(delete_note_page(state(), gone));
  for (const std::string& owner : {plain, folder, gone}) {
    const std::string table = ok(add_note_db_table(state(), owner, "t"));
    auto tables = ok(list_note_db_tables(state(), owner));
    ASSERT_EQ(tables.size(), 1u) << owner;
    EXPECT_EQ(tables[0].uuid, table);
    EXPECT_EQ(tables[0].page_uuid, owner);
    const std::string view = ok(add_note_db_view(state(), owner, "v", "table", "{}"));
    // at() throws on an empty list, which the test framework reports as a failure, where plain
    // indexing would be undefined behaviour.
    EXPECT_EQ(ok(list_note_db_views(state(), owner)).at(0).uuid, view);
  }
}

TEST_F(NoteDatabasesTest, FieldsCarryTheirConfigUnparsed) {
  const std::string table = ok(add_note_db_table(state(), page_, "t"));
  EXPECT_TRUE(ok(list_note_db_fields(state(), table)).empty());
  // Collects the uuids in the order of adding. New fields are placed at the end, so index i here
  // matches index i in the list.
  std::vector<std::string> fields;
  for (const std::string& config : kOpaqueTexts) {
    fields.push_back(ok(add_note_db_field(state(), table, "f", "select", config)));
  }
  auto listed = ok(list_note_db_fields(state(), table));
  ASSERT_EQ(listed.size(), kOpaqueTexts.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].uuid, fields[i]);
    EXPECT_EQ(listed[i].table_uuid, table);
    EXPECT_EQ(listed[i].config, kOpaqueTexts[i]);
    // Each new field lands 1000 after the last one: index 0 is at 1000 and index 6, the last of
    // seven, at 7000.
    EXPECT_EQ(listed[i].position, 1000 * static_cast<std::int64_t>(i + 1));
  }
  // The second config is valid JSON, which makes it the telling case: it must come out as an
  // escaped string and not as a nested object.
  EXPECT_EQ(to_json_text(listed[1]), "{\"uuid\":\"" + fields[1] + "\",\"tableUuid\":\"" + table +
                                         "\",\"name\":\"f\",\"fieldType\":\"select\",\"config\":"
                                         "\"{\\\"a\\\":[1,2,{\\\"b\\\":null}]}\",\"position\":2000,\"updatedAt\":\"" +
                                         listed[1].updated_at + "\"}");

  // Only the type is sent. Name, config and position are null and must keep their values, so the
  // field is still the first one listed.
  ASSERT_TRUE(update_note_db_field(state(), fields[0], std::nullopt, "number", std::nullopt, std::nullopt));
  auto f = ok(list_note_db_fields(state(), table))[0];
  EXPECT_EQ(f.name, "f");
  EXPECT_EQ(f.field_type, "number");
  EXPECT_EQ(f.config, "{}");
  // Position 99999 is beyond the 7000 of the last field, so the renamed field is now found at the
  // back. The config is broken JSON and is still accepted.
  ASSERT_TRUE(update_note_db_field(state(), fields[0], "renamed", std::nullopt, "[oops", 99999));
  f = ok(list_note_db_fields(state(), table)).back();
  EXPECT_EQ(f.uuid, fields[0]);
  EXPECT_EQ(f.name, "renamed");
  EXPECT_EQ(f.config, "[oops");
  ASSERT_EQ(ok(delete_note_db_field(state(), fields[0])), std::monostate{});
  EXPECT_EQ(ok(list_note_db_fields(state(), table)).size(), kOpaqueTexts.size() - 1);
}

TEST_F(NoteDatabasesTest, RowsCarryTheirDataUnparsedAndGoWithTheirTable) {
  const std::string table = ok(add_note_db_table(state(), page_, "t"));
  const std::string field = ok(add_note_db_field(state(), table, "title", "text", "{}"));
  EXPECT_TRUE(ok(list_note_db_rows(state(), table)).empty());
  std::vector<std::string> rows;
  for (const std::string& data : kOpaqueTexts) rows.push_back(ok(add_note_db_row(state(), table, data)));
  // Uses the uuid of the field as the key. The command treats this text like the others and stores
  // it unchanged.
  const std::string keyed = "{\"" + field + "\":\"Dune\"}";
  rows.push_back(ok(add_note_db_row(state(), table, keyed)));
  auto listed = ok(list_note_db_rows(state(), table));
  ASSERT_EQ(listed.size(), rows.size());
  // Covers the seven opaque texts by index. The keyed row was added last and is compared
  // separately.
  for (std::size_t i = 0; i < kOpaqueTexts.size(); ++i) EXPECT_EQ(listed[i].data, kOpaqueTexts[i]);
  EXPECT_EQ(listed.back().data, keyed);
  EXPECT_EQ(to_json_text(listed[0]), "{\"uuid\":\"" + rows[0] + "\",\"tableUuid\":\"" + table +
                                         "\",\"data\":\"{}\",\"position\":1000,\"updatedAt\":\"" +
                                         listed[0].updated_at + "\"}");

  // data null keeps the data; a position moves the row.
  ASSERT_EQ(ok(update_note_db_row(state(), rows[0], std::nullopt, 1)), std::monostate{});
  // Position 1 is below the 2000 of the next row, so the moved row stays at index 0, where the
  // following checks look for it.
  listed = ok(list_note_db_rows(state(), table));
  EXPECT_EQ(listed[0], (NoteDbRowDto{rows[0], table, "{}", 1, listed[0].updated_at}));
  // The reverse of the update before: new data with a null position, so the row must still be
  // first.
  ASSERT_TRUE(update_note_db_row(state(), rows[0], "x", std::nullopt));
  EXPECT_EQ(ok(list_note_db_rows(state(), table))[0].data, "x");
  ASSERT_EQ(ok(delete_note_db_row(state(), rows[0])), std::monostate{});
  EXPECT_EQ(ok(list_note_db_rows(state(), table)).size(), rows.size() - 1);

  // A deleted table still resolves, and its fields and rows went with it.
  ASSERT_TRUE(delete_note_db_table(state(), table));
  // One field and seven rows were live until the table was deleted. Both lists now answer empty
  // without an error, because the uuid of the table is still known.
  EXPECT_TRUE(ok(list_note_db_fields(state(), table)).empty());
  EXPECT_TRUE(ok(list_note_db_rows(state(), table)).empty());
  // A deleted table still accepts new rows, since the lookup of the owner does not ask whether it
  // is live.
  EXPECT_TRUE(add_note_db_row(state(), table, "{}"));
}

TEST_F(NoteDatabasesTest, ViewsAreVisibleNotDefaultAndUpdatePartially) {
  EXPECT_TRUE(ok(list_note_db_views(state(), page_)).empty());
  const std::string a = ok(add_note_db_view(state(), page_, "Grid", "table", "not json"));
  const std::string b = ok(add_note_db_view(state(), page_, "Board", "board", "{}"));
  auto views = ok(list_note_db_views(state(), page_));
  ASSERT_EQ(views.size(), 2u);
  // The two flags after the config are visible and is_default: a new view starts out shown and is
  // not the default.
  EXPECT_EQ(views[0], (NoteDbViewDto{a, page_, "Grid", "table", "not json", true, false, 1000, views[0].updated_at}));
  EXPECT_EQ(to_json_text(views[1]), "{\"uuid\":\"" + b + "\",\"pageUuid\":\"" + page_ +
                                        "\",\"name\":\"Board\",\"viewType\":\"board\",\"config\":\"{}\","
                                        "\"visible\":true,\"isDefault\":false,\"position\":2000,\"updatedAt\":\"" +
                                        views[1].updated_at + "\"}");

  // Each pair of empty braces becomes an empty optional, so nothing is changed. The config is read
  // back to confirm it.
  ASSERT_EQ(ok(update_note_db_view(state(), a, {}, {}, {}, {}, {}, {})), std::monostate{});
  EXPECT_EQ(ok(list_note_db_views(state(), page_))[0].config, "not json");
  // After the uuid come name, type, config, visible, is_default and position, so this call sets
  // only is_default on b.
  ASSERT_TRUE(update_note_db_view(state(), b, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true,
                                  std::nullopt));
  // Sends a value for each argument. Position 5 keeps the view ahead of b at 2000, so it remains
  // at index 0.
  ASSERT_TRUE(update_note_db_view(state(), a, "Grid 2", "list", "{\"x\":1}", false, true, 5));
  views = ok(list_note_db_views(state(), page_));
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0], (NoteDbViewDto{a, page_, "Grid 2", "list", "{\"x\":1}", false, true, 5, views[0].updated_at}));
  EXPECT_TRUE(views[1].is_default);  // the other view's flag is left alone

  ASSERT_EQ(ok(delete_note_db_view(state(), a)), std::monostate{});
  // Deleting a second time succeeds as well, as it does for tables.
  ASSERT_EQ(ok(delete_note_db_view(state(), a)), std::monostate{});
  views = ok(list_note_db_views(state(), page_));
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].uuid, b);
}

TEST_F(NoteDatabasesTest, UnknownUuidsWriteNothing) {
  const std::string u(kMissingUuid);
  const std::int64_t log = logged();
  // The commands run while this list is being built, one after the other, and the loop below only
  // compares the collected texts. The last entry adds a real table and tries to delete it as a
  // row, which must fail because a uuid is looked up only among items of its own sort.
  const std::vector<std::pair<const char*, std::string>> failures = {
      {"list_note_db_tables", failure(list_note_db_tables(state(), u))},
      {"add_note_db_table", failure(add_note_db_table(state(), u, "n"))},
      {"update_note_db_table", failure(update_note_db_table(state(), u, "n", true, 1))},
      {"delete_note_db_table", failure(delete_note_db_table(state(), u))},
      {"list_note_db_fields", failure(list_note_db_fields(state(), u))},
      {"add_note_db_field", failure(add_note_db_field(state(), u, "n", "text", "{}"))},
      {"update_note_db_field", failure(update_note_db_field(state(), u, "n", {}, {}, {}))},
      {"delete_note_db_field", failure(delete_note_db_field(state(), u))},
      {"list_note_db_rows", failure(list_note_db_rows(state(), u))},
      {"add_note_db_row", failure(add_note_db_row(state(), u, "{}"))},
      {"update_note_db_row", failure(update_note_db_row(state(), u, "{}", {}))},
      {"delete_note_db_row", failure(delete_note_db_row(state(), u))},
      {"list_note_db_views", failure(list_note_db_views(state(), u))},
      {"add_note_db_view", failure(add_note_db_view(state(), u, "n", "table", "{}"))},
      {"update_note_db_view", failure(update_note_db_view(state(), u, "n", {}, {}, {}, {}, {}))},
      {"delete_note_db_view", failure(delete_note_db_view(state(), u))},
      // A table's uuid is no field's, row's or view's.
      {"table uuid as a row", failure(delete_note_db_row(state(), ok(add_note_db_table(state(), page_, "t"))))},
  };
  for (const auto& [name, text] : failures) EXPECT_EQ(text, kNoRows) << name;
  EXPECT_EQ(logged(), log + 1);  // the one table added above
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_db_tables"), 1);
  // Counts cannot be negative, so a sum of zero means that each of the three tables is empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_db_fields") + count("SELECT COUNT(*) FROM note_db_rows") +
                count("SELECT COUNT(*) FROM note_db_views"),
            0);
}

}  // namespace
}  // namespace app_lib::commands
