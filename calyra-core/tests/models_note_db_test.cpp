/*
 * Checks the tables, fields, rows and views of a database page. Tables and views belong to the
 * page, fields and rows to a table, and positions are counted within each such group. The four
 * kinds share one pattern: names are trimmed while other texts are kept as sent, an update changes
 * only what it is given, and a delete marks the record and blanks its payload. Deleting a table
 * also marks its fields and rows, in one transaction that leaves nothing changed if a step fails.
 */
#include "calyra_core/models/note_db.h"

#include <gtest/gtest.h>

#include "calyra_core/models/note_page.h"
#include "notes_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::must;

namespace {

class NoteDbTest : public calyra_core::testing::NotesTest {
 protected:
  // Gives the tests a page of kind database with one table at position 1000, so a table added to
  // it later starts at 2000.
  void SetUp() override {
    page_ = must(note_page::add(conn(), std::nullopt, "db", "database", std::nullopt)).id;
    table_ = must(note_db::add_table(conn(), page_, "Tasks"));
  }
  // Makes `a` and `b` share a position so only their uuids order them.
  void same_position(std::string_view table, std::int64_t a, std::int64_t b) {
    // A table name cannot be bound as a parameter, so it is joined into the SQL; the ids are
    // bound.
    must(conn().execute("UPDATE " + std::string(table) + " SET position = 5 WHERE id IN (?1, ?2)", {a, b}));
  }
  std::int64_t page_ = 0;
  std::int64_t table_ = 0;
};

TEST_F(NoteDbTest, PositionsCountPerSiblingGroup) {
  // Fields and rows share the parent table, and views share the page with the tables, yet each
  // kind starts at 1000 on its own.
  auto view = must(note_db::add_view(conn(), page_, "All", "table", "{}"));
  auto field = must(note_db::add_field(conn(), table_, "Name", "text", "{}"));
  auto row = must(note_db::add_row(conn(), table_, "{}"));
  EXPECT_EQ(must(note_db::get_table(conn(), table_)).position, 1000);
  EXPECT_EQ(must(note_db::get_view(conn(), view)).position, 1000);
  EXPECT_EQ(must(note_db::get_field(conn(), field)).position, 1000);
  EXPECT_EQ(must(note_db::get_row(conn(), row)).position, 1000);

  auto second = must(note_db::add_table(conn(), page_, "Second"));
  EXPECT_EQ(must(note_db::get_table(conn(), second)).position, 2000);
  must(note_db::delete_table(conn(), second, kOpTime));
  // Second is deleted and no longer counts, so Third follows the first table at 1000 and takes
  // 2000.
  EXPECT_EQ(must(note_db::get_table(conn(), must(note_db::add_table(conn(), page_, "Third")))).position, 2000);
  // Its first field starts at 1000 although the other table already has one there.
  auto other_table = must(note_db::add_table(conn(), page_, "Other"));
  EXPECT_EQ(must(note_db::get_field(conn(), must(note_db::add_field(conn(), other_table, "F", "text", "{}")))).position,
            1000);
}

TEST_F(NoteDbTest, AddStoresTextsByteForByteAndTrimsNames) {
  const std::string config = "{ \"options\" : [1,2,] ";  // not even JSON
  // The no-break space is trimmed from the name as well. The field type is not a name and keeps
  // its blanks.
  auto field = must(note_db::add_field(conn(), table_, "  Status \u00a0", " select ", config));
  auto f = must(note_db::get_field(conn(), field));
  EXPECT_EQ(f.name, "Status");
  EXPECT_EQ(f.field_type, " select ");
  EXPECT_EQ(f.config, config);
  EXPECT_EQ(f.table_id, table_);
  EXPECT_EQ(must(note_db::get_field_by_uuid(conn(), f.uuid)), f);

  // The double space and the trailing zero of 1.50 would be lost if the data were parsed and
  // written again.
  const std::string data = "{\"k\":\"caf\u00e9\",  \"n\":1.50}";
  auto row = must(note_db::add_row(conn(), table_, data));
  EXPECT_EQ(must(note_db::get_row(conn(), row)).data, data);

  auto view = must(note_db::add_view(conn(), page_, " Board ", "kanban", "{\"group\":null}"));
  auto v = must(note_db::get_view(conn(), view));
  EXPECT_EQ(v.name, "Board");
  EXPECT_EQ(v.view_type, "kanban");
  EXPECT_EQ(v.config, "{\"group\":null}");
  // A new view is visible but not the default one, without the caller saying so.
  EXPECT_TRUE(v.visible);
  EXPECT_FALSE(v.is_default);
  EXPECT_EQ(must(note_db::get_view_by_uuid(conn(), v.uuid)), v);

  auto t = must(note_db::get_table(conn(), table_));
  EXPECT_EQ(t.name, "Tasks");
  EXPECT_TRUE(t.visible);
  EXPECT_EQ(must(note_db::get_table_by_uuid(conn(), t.uuid)), t);
  EXPECT_EQ(must(note_db::get_row_by_uuid(conn(), must(note_db::get_row(conn(), row)).uuid)).id, row);
}

TEST_F(NoteDbTest, MissingRowsAndParents) {
  const std::string no_rows = "sqlite: Query returned no rows";
  EXPECT_EQ(note_db::get_table(conn(), 999).error().display(), no_rows);
  EXPECT_EQ(note_db::get_field_by_uuid(conn(), "x").error().display(), no_rows);
  EXPECT_EQ(note_db::get_row(conn(), 999).error().display(), no_rows);
  EXPECT_EQ(note_db::get_view_by_uuid(conn(), "x").error().display(), no_rows);

  const std::string fk = "sqlite: FOREIGN KEY constraint failed";
  // The parent is checked by the foreign key: the page for tables and views, the table for fields
  // and rows.
  EXPECT_EQ(note_db::add_table(conn(), 999, "t").error().display(), fk);
  EXPECT_EQ(note_db::add_field(conn(), 999, "f", "text", "{}").error().display(), fk);
  EXPECT_EQ(note_db::add_row(conn(), 999, "{}").error().display(), fk);
  EXPECT_EQ(note_db::add_view(conn(), 999, "v", "table", "{}").error().display(), fk);

  // A deleted parent still exists.
  must(note_db::delete_table(conn(), table_, kOpTime));
  EXPECT_TRUE(note_db::add_row(conn(), table_, "{}").has_value());
}

TEST_F(NoteDbTest, ListsAreLiveByPositionThenUuid) {
  auto a = must(note_db::add_field(conn(), table_, "a", "text", "{}"));
  auto b = must(note_db::add_field(conn(), table_, "b", "text", "{}"));
  auto gone = must(note_db::add_field(conn(), table_, "c", "text", "{}"));
  must(note_db::delete_field(conn(), gone, kOpTime));
  same_position("note_db_fields", a, b);
  auto fields = must(note_db::list_fields(conn(), table_));
  ASSERT_EQ(fields.size(), 2u);
  // The uuids are generated, so which field comes first is unknown; only their order relative to
  // each other can be tested.
  EXPECT_LT(fields[0].uuid, fields[1].uuid);

  auto r1 = must(note_db::add_row(conn(), table_, "{}"));
  auto r2 = must(note_db::add_row(conn(), table_, "{}"));
  // r1 moves from 1000 to 3000 and so behind r2 at 2000. The position is stored as given and r2 is
  // not renumbered.
  must(note_db::update_row(conn(), r1, {.position = 3000}, kOpTime));
  auto rows = must(note_db::list_rows(conn(), table_));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, r2);
  EXPECT_EQ(rows[1].id, r1);

  auto v1 = must(note_db::add_view(conn(), page_, "1", "table", "{}"));
  auto v2 = must(note_db::add_view(conn(), page_, "2", "table", "{}"));
  same_position("note_db_views", v1, v2);
  auto views = must(note_db::list_views(conn(), page_));
  ASSERT_EQ(views.size(), 2u);
  EXPECT_LT(views[0].uuid, views[1].uuid);

  auto t2 = must(note_db::add_table(conn(), page_, "2"));
  // Position 1 puts the new table ahead of the one from SetUp at 1000.
  must(note_db::update_table(conn(), t2, {.position = 1}, kOpTime));
  auto tables = must(note_db::list_tables(conn(), page_));
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].id, t2);
}

TEST_F(NoteDbTest, UpdatesKeepAbsentColumns) {
  // Members not named in the initialiser stay absent, and absent means keep. Setting visible to
  // false must therefore differ from leaving it out.
  must(note_db::update_table(conn(), table_, {.visible = false}, kOpTime));
  auto t = must(note_db::get_table(conn(), table_));
  EXPECT_FALSE(t.visible);
  EXPECT_EQ(t.name, "Tasks");
  EXPECT_EQ(t.position, 1000);
  EXPECT_EQ(count("SELECT visible FROM note_db_tables"), 0);
  // The name is trimmed on update too, just as on add.
  must(note_db::update_table(conn(), table_, {.name = " Renamed ", .visible = true, .position = 7}, kOpTime));
  t = must(note_db::get_table(conn(), table_));
  EXPECT_EQ(t.name, "Renamed");
  EXPECT_TRUE(t.visible);
  EXPECT_EQ(t.position, 7);

  auto field = must(note_db::add_field(conn(), table_, "F", "text", "{\"a\":1}"));
  must(note_db::update_field(conn(), field, {.field_type = "number"}, kOpTime));
  auto f = must(note_db::get_field(conn(), field));
  EXPECT_EQ(f.field_type, "number");
  EXPECT_EQ(f.name, "F");
  EXPECT_EQ(f.config, "{\"a\":1}");
  // The type set to number just before must survive this second update, which leaves it out. The
  // blank inside the braces shows that config is kept as sent.
  must(note_db::update_field(conn(), field, {.name = "G", .config = "{ }", .position = 9}, kOpTime));
  f = must(note_db::get_field(conn(), field));
  EXPECT_EQ(std::tie(f.name, f.field_type, f.config, f.position), std::tuple("G", "number", "{ }", 9));

  auto view = must(note_db::add_view(conn(), page_, "V", "table", "{}"));
  must(note_db::update_view(conn(), view, {.is_default = true}, kOpTime));
  auto other = must(note_db::add_view(conn(), page_, "W", "table", "{}"));
  must(note_db::update_view(conn(), other, {.is_default = true}, kOpTime));
  EXPECT_TRUE(must(note_db::get_view(conn(), view)).is_default);  // two defaults are stored as sent
  EXPECT_TRUE(must(note_db::get_view(conn(), other)).is_default);
  // Gives all the members at once, with both flags false: a false that was taken for absent would
  // leave the view visible and default.
  must(note_db::update_view(conn(), view, {.name = " N ", .view_type = "list", .config = "[]", .visible = false,
                                           .is_default = false, .position = 4}, kOpTime));
  auto v = must(note_db::get_view(conn(), view));
  EXPECT_EQ(std::tie(v.name, v.view_type, v.config, v.visible, v.is_default, v.position),
            std::tuple("N", "list", "[]", false, false, 4));

  auto row = must(note_db::add_row(conn(), table_, "{\"x\":1}"));
  must(note_db::update_row(conn(), row, {.position = 5}, kOpTime));
  // Only the position was given, so the cells must be as they were added.
  EXPECT_EQ(must(note_db::get_row(conn(), row)).data, "{\"x\":1}");

  // The updated time moves even when nothing else is given.
  must(conn().execute("UPDATE note_db_rows SET updated_at = '2000-01-01 00:00:00' WHERE id = ?1", {row}));
  must(note_db::update_row(conn(), row, {}, kOpTime));
  EXPECT_NE(must(note_db::get_row(conn(), row)).updated_at, "2000-01-01 00:00:00");

  // An id of no row is no error for the four update functions.
  must(note_db::update_table(conn(), 999, {.name = "x"}, kOpTime));
  must(note_db::update_field(conn(), 999, {.name = "x"}, kOpTime));
  must(note_db::update_row(conn(), 999, {.data = "x"}, kOpTime));
  must(note_db::update_view(conn(), 999, {.name = "x"}, kOpTime));
}

TEST_F(NoteDbTest, UpdatingADeletedRowKeepsItDeleted) {
  auto row = must(note_db::add_row(conn(), table_, "{\"a\":1}"));
  // The old mark makes it visible whether the update clears or renews it.
  mark_deleted_long_ago("note_db_rows", row);
  must(note_db::update_row(conn(), row, {.data = "{\"b\":2}"}, kOpTime));
  auto r = must(note_db::get_row(conn(), row));
  EXPECT_EQ(r.data, "{\"b\":2}");
  EXPECT_EQ(r.deleted_at, "2000-01-01 00:00:00");
  // The update time moves even on a deleted row, while its delete time stays.
  EXPECT_NE(r.updated_at, "2000-01-01 00:00:00");
}

TEST_F(NoteDbTest, DeletesBlankTheirPayload) {
  auto field = must(note_db::add_field(conn(), table_, "Status", "select", "{\"o\":[1]}"));
  auto row = must(note_db::add_row(conn(), table_, "{\"cell\":1}"));
  auto view = must(note_db::add_view(conn(), page_, "V", "board", "{\"g\":1}"));

  must(note_db::delete_field(conn(), field, kOpTime));
  auto f = must(note_db::get_field_by_uuid(conn(), must(note_db::get_field(conn(), field)).uuid));
  EXPECT_TRUE(f.deleted_at.has_value());
  // Name and config are blanked but the field type stays. Config becomes an empty JSON object, not
  // an empty text, so it can still be parsed.
  EXPECT_EQ(f.name, "");
  EXPECT_EQ(f.config, "{}");
  EXPECT_EQ(f.field_type, "select");
  EXPECT_EQ(must(note_db::get_row(conn(), row)).data, "{\"cell\":1}");  // cells stay

  must(note_db::delete_row(conn(), row, kOpTime));
  auto r = must(note_db::get_row(conn(), row));
  EXPECT_TRUE(r.deleted_at.has_value());
  // The row's cells are blanked to an empty object, in the same way as the config of a field.
  EXPECT_EQ(r.data, "{}");

  must(note_db::delete_view(conn(), view, kOpTime));
  auto v = must(note_db::get_view(conn(), view));
  EXPECT_EQ(std::tie(v.name, v.config, v.view_type), std::tuple("", "{}", "board"));
  // Backdates the mark, so a second delete that stamped again would replace the year 2000.
  mark_deleted_long_ago("note_db_views", view);
  must(note_db::delete_view(conn(), view, kOpTime));
  EXPECT_EQ(must(note_db::get_view(conn(), view)).deleted_at, "2000-01-01 00:00:00");
  must(note_db::delete_field(conn(), 999, kOpTime));
  must(note_db::delete_row(conn(), 999, kOpTime));
  must(note_db::delete_view(conn(), 999, kOpTime));
}

TEST_F(NoteDbTest, DeleteTableMarksItsFieldsAndRowsTogether) {
  auto field = must(note_db::add_field(conn(), table_, "F", "text", "{\"a\":1}"));
  auto old_field = must(note_db::add_field(conn(), table_, "Old", "text", "{\"b\":1}"));
  // A field that was deleted before its table keeps its own time and even its name: the cascade
  // takes only live ones.
  mark_deleted_long_ago("note_db_fields", old_field);
  auto row = must(note_db::add_row(conn(), table_, "{\"c\":1}"));
  auto view = must(note_db::add_view(conn(), page_, "V", "table", "{}"));
  auto other = must(note_db::add_table(conn(), page_, "Other"));
  auto other_row = must(note_db::add_row(conn(), other, "{\"d\":1}"));

  must(note_db::delete_table(conn(), table_, kOpTime));
  auto t = must(note_db::get_table(conn(), table_));
  ASSERT_TRUE(t.deleted_at.has_value());
  EXPECT_EQ(t.name, "");
  auto f = must(note_db::get_field(conn(), field));
  // The field carries the very time of its table, as the cascade uses one time throughout. String
  // literals are lvalues, so std::tie can bind them next to the member.
  EXPECT_EQ(std::tie(f.name, f.config, f.deleted_at), std::tie("", "{}", t.deleted_at));
  auto r = must(note_db::get_row(conn(), row));
  EXPECT_EQ(r.data, "{}");
  EXPECT_EQ(r.deleted_at, t.deleted_at);
  auto of = must(note_db::get_field(conn(), old_field));
  EXPECT_EQ(of.deleted_at, "2000-01-01 00:00:00");
  EXPECT_EQ(of.name, "Old");
  // Views belong to the page, not to the table, and so are not part of the cascade.
  EXPECT_FALSE(must(note_db::get_view(conn(), view)).deleted_at.has_value());
  // The rows of another table on the same page must be untouched.
  EXPECT_EQ(must(note_db::get_row(conn(), other_row)).data, "{\"d\":1}");
  EXPECT_EQ(must(note_db::list_tables(conn(), page_)).size(), 1u);
}

TEST_F(NoteDbTest, DeleteTableFailingHalfwayMarksNothing) {
  auto field = must(note_db::add_field(conn(), table_, "F", "text", "{}"));
  // The trigger makes the first update of a row in note_db_rows fail, which stops the cascade
  // while it is under way.
  must(conn().execute_batch(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.note_db_rows BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // A trigger like this fires once per updated row, so without a row the delete would go through.
  // Adding one is an insert and does not set it off.
  must(note_db::add_row(conn(), table_, "{}"));
  auto r = note_db::delete_table(conn(), table_, kOpTime);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "sqlite: refused");
  // The field has to be live with its name intact, whether or not it had been marked before the
  // failure.
  EXPECT_FALSE(must(note_db::get_field(conn(), field)).deleted_at.has_value());
  EXPECT_EQ(must(note_db::get_field(conn(), field)).name, "F");
  // No transaction may stay open after the error, or later statements on this connection would run
  // inside it.
  EXPECT_TRUE(conn().is_autocommit());
}

}  // namespace
