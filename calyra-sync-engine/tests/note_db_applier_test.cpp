// Pulled note-database operations: tables, fields, rows and views.
#include <gtest/gtest.h>

#include "calyra_sync_engine/appliers/note.h"
#include "calyra_sync_engine/appliers/note_db.h"
#include "support/apply_fixture.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
using namespace note_db;

// Each test starts from the same small tree, built through the appliers, and then applies
// operations and reads the tables back with SQL. The parents are made before the children because
// a create that names an unknown table or page writes nothing. The starting records carry kT0, so
// an update has to come at kT1 or later to pass the time gate.
class NoteDbApplier : public ::testing::Test {
 protected:
  // Database page "D" with table "T" (field "F", row "R") and view "V".
  void SetUp() override {
    db.create(note::apply_note_page, "D", R"({"kind":"database"})");
    db.create(apply_note_db_table, "T", R"({"page_uuid":"D","name":"Tasks","position":2})");
    db.create(apply_note_db_field, "F", R"({"table_uuid":"T","name":"Due","field_type":"date"})");
    // The cells travel as a JSON string inside the JSON value, hence the double escaping. A nested
    // object in its place would count as absent.
    db.create(apply_note_db_row, "R", R"({"table_uuid":"T","data":"{\"F\":1}"})");
    db.create(apply_note_db_view, "V", R"({"page_uuid":"D","name":"All"})");
  }
  ApplyDb db;
};

// Each value the create left out must show up as a stored default. The table sent a position but
// no visible flag, so it reads 2 and 1. The field sent no config and reads an empty object.
TEST_F(NoteDbApplier, CreatesStoreTheirDefaults) {
  EXPECT_EQ(db.row("SELECT name, visible, position, updated_at FROM note_db_tables WHERE uuid = 'T'"),
            (SqlRow{SqlValue("Tasks"), SqlValue(1), SqlValue(2), SqlValue(kT0)}));
  EXPECT_EQ(db.row("SELECT name, field_type, config, position FROM note_db_fields WHERE uuid = 'F'"),
            (SqlRow{SqlValue("Due"), SqlValue("date"), SqlValue("{}"), SqlValue(0)}));
  EXPECT_EQ(db.row("SELECT data, position FROM note_db_rows WHERE uuid = 'R'"),
            (SqlRow{SqlValue(R"({"F":1})"), SqlValue(0)}));
  EXPECT_EQ(db.row("SELECT name, view_type, config, visible, is_default, position FROM note_db_views WHERE uuid = 'V'"),
            (SqlRow{SqlValue("All"), SqlValue("table"), SqlValue("{}"), SqlValue(1), SqlValue(0), SqlValue(0)}));
}

// These creates are dropped but still answer "ok". A parent that cannot be resolved, or a uuid
// already stored, is not an error for the caller.
TEST_F(NoteDbApplier, CreatesThatWriteNothing) {
  ASSERT_EQ(db.apply(apply_note_db_table, "T2", "create", {}, R"({"page_uuid":"D"})", kT1), "ok");
  // T2 is left as a tombstone here, so that the later create of the same uuid meets a deleted
  // record and not an unknown one.
  ASSERT_EQ(db.apply(apply_note_db_table, "T2", "delete", {}, {}, kT1), "ok");
  struct Case {
    ApplierFn applier;
    const char* uuid;
    const char* value;
  } cases[] = {
      {apply_note_db_row, "R2", R"({"table_uuid":"nope"})"},
      {apply_note_db_row, "R3", R"({"table_uuid":7})"},
      {apply_note_db_view, "V2", R"({})"},
      {apply_note_db_table, "T2", R"({"page_uuid":"D","name":"back"})"},  // exists as a tombstone
      {apply_note_db_view, "V", R"({"page_uuid":"D","name":"again"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uuid);
    EXPECT_EQ(db.apply(c.applier, c.uuid, "create", {}, c.value, kT2), "ok");
  }
  // The three are F, R and V from the fixture. R2, R3 and V2 name an unknown, a non-string and an
  // absent parent, so each of them would raise the sum if it were stored.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_db_fields") + db.count("SELECT COUNT(*) FROM note_db_rows") +
                db.count("SELECT COUNT(*) FROM note_db_views"),
            3);
  // A create for a live uuid does not act as an update, even at a later time: the first name
  // stays.
  EXPECT_EQ(db.cell("SELECT name FROM note_db_views WHERE uuid = 'V'"), SqlValue("All"));
  // Malformed JSON is reported, unlike a missing or unusable member. Finding the prefix at
  // position 0 means "starts with", so the detail after it is free to vary.
  EXPECT_EQ(db.apply(apply_note_db_table, "T3", "create", {}, "{", kT2).rfind("invalid argument: ", 0), 0u);
}

// Under a tombstoned table (or page) a create is stored and tombstoned with
// it at its delete's time, as where the create came first.
TEST_F(NoteDbApplier, CreatesUnderDeletedParentsEndDeletedWithThem) {
  ASSERT_EQ(db.apply(apply_note_db_table, "T2", "create", {}, R"({"page_uuid":"D"})", kT0), "ok");
  ASSERT_EQ(db.apply(apply_note_db_table, "T2", "delete", {}, {}, kT1), "ok");
  // The field's create is later than the table's delete. The expected deleted_at is still kT1,
  // taken from the table's tombstone, and the name "late" is blanked as a delete would blank it.
  EXPECT_EQ(db.apply(apply_note_db_field, "F2", "create", {}, R"({"table_uuid":"T2","name":"late"})", kT2), "ok");
  EXPECT_EQ(db.row("SELECT name, deleted_at FROM note_db_fields WHERE uuid = 'F2'"),
            (SqlRow{SqlValue(""), SqlValue(kT1)}));
}

// A settings value is a partial change: a member that is absent or of the wrong type leaves its
// column alone. The times rise from step to step because an update at the stored time is ignored.
TEST_F(NoteDbApplier, SettingsKeepWhatTheyDoNotName) {
  // An empty object changes no setting, yet it counts as applied and moves updated_at to kT1.
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "update", "settings", "{}", kT1), "ok");
  EXPECT_EQ(db.row("SELECT name, visible, position, updated_at FROM note_db_tables WHERE uuid = 'T'"),
            (SqlRow{SqlValue("Tasks"), SqlValue(1), SqlValue(2), SqlValue(kT1)}));
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "update", "settings", R"({"visible":false})", kT2), "ok");
  EXPECT_EQ(db.row("SELECT name, visible, position FROM note_db_tables WHERE uuid = 'T'"),
            (SqlRow{SqlValue("Tasks"), SqlValue(0), SqlValue(2)}));
  // "yes" is not a boolean, so visible keeps the 0 from the step before and does not fall back to
  // the default 1. The name in the same value is still taken.
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "update", "settings", R"({"visible":"yes","name":"Jobs"})", kT3), "ok");
  EXPECT_EQ(db.row("SELECT name, visible FROM note_db_tables WHERE uuid = 'T'"),
            (SqlRow{SqlValue("Jobs"), SqlValue(0)}));

  // The config is also a string holding JSON, and it is stored with the outer escaping removed.
  // Name and type are not sent and stay.
  EXPECT_EQ(db.apply(apply_note_db_field, "F", "update", "settings", R"({"config":"{\"fmt\":1}","position":4})", kT1),
            "ok");
  EXPECT_EQ(db.row("SELECT name, field_type, config, position FROM note_db_fields WHERE uuid = 'F'"),
            (SqlRow{SqlValue("Due"), SqlValue("date"), SqlValue(R"({"fmt":1})"), SqlValue(4)}));
  EXPECT_EQ(db.apply(apply_note_db_view, "V", "update", "settings", R"({"is_default":true,"view_type":"board"})", kT1),
            "ok");
  EXPECT_EQ(db.row("SELECT name, view_type, is_default, visible FROM note_db_views WHERE uuid = 'V'"),
            (SqlRow{SqlValue("All"), SqlValue("board"), SqlValue(1), SqlValue(1)}));
}

// The cases build on each other. The data goes from 1 to 2 by a bare string, the position then
// moves to 3 and to 4 with the data kept, and the last case empties the data with the position
// kept at 4.
TEST_F(NoteDbApplier, RowData) {
  struct Case {
    const char* value;
    SqlRow after;  // data, position
  } cases[] = {
      {R"("{\"F\":2}")", {SqlValue(R"({"F":2})"), SqlValue(0)}},
      {R"({"position":3})", {SqlValue(R"({"F":2})"), SqlValue(3)}},
      {R"({"data":{"F":9},"position":4})", {SqlValue(R"({"F":2})"), SqlValue(4)}},  // cells as an object: absent
      {R"({"data":"{}"})", {SqlValue("{}"), SqlValue(4)}},
  };
  std::string ts(kT1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The last digit is raised as a character, without a carry. Each case must be later than the
    // one before, or the gate would skip it.
    ts.back()++;
    EXPECT_EQ(db.apply(apply_note_db_row, "R", "update", "data", c.value, ts), "ok");
    EXPECT_EQ(db.row("SELECT data, position FROM note_db_rows WHERE uuid = 'R'"), c.after);
  }
  // An array or an absent value writes nothing, not even the time.
  EXPECT_EQ(db.apply(apply_note_db_row, "R", "update", "data", "[1]", kT3), "ok");
  EXPECT_EQ(db.apply(apply_note_db_row, "R", "update", "data", std::nullopt, kT3), "ok");
  // The stored time is still that of the last case in the loop, although both ignored operations
  // came at kT3.
  EXPECT_EQ(db.cell("SELECT updated_at FROM note_db_rows WHERE uuid = 'R'"), SqlValue(ts));
  EXPECT_EQ(db.apply(apply_note_db_row, "R", "update", "data", "{x", kT3).rfind("invalid argument: ", 0), 0u);
}

TEST_F(NoteDbApplier, UpdateGateAndFieldNames) {
  // A failed gate makes any update a no-op, even one without a field.
  EXPECT_EQ(db.apply(apply_note_db_row, "R", "update", {}, {}, kT0), "ok");
  // An unknown uuid fails the gate as well, so an update that arrives without its row is a quiet
  // no-op.
  EXPECT_EQ(db.apply(apply_note_db_row, "nope", "update", "data", R"("x")", kT1), "ok");
  // kT0 equals the stored time of T. The gate wants a strictly newer one, so a tie changes
  // nothing.
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "update", "settings", R"({"name":"x"})", kT0), "ok");
  // The same kind of update at kT1 passes the gate, and only then is the missing field reported. A
  // failed update must not move updated_at, or the next ones at kT1 would be gated and answer
  // "ok".
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "update", {}, {}, kT1), "invalid argument: update requires field");
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "update", "data", "{}", kT1),
            "unknown note_db_table update field: data");
  EXPECT_EQ(db.apply(apply_note_db_field, "F", "update", "data", "{}", kT1),
            "unknown note_db_field update field: data");
  EXPECT_EQ(db.apply(apply_note_db_view, "V", "update", "data", "{}", kT1), "unknown note_db_view update field: data");
  // Operation names are matched with their case, so "Delete" is unknown and V stays as it was.
  EXPECT_EQ(db.apply(apply_note_db_view, "V", "Delete", {}, {}, kT1),
            "invalid argument: unknown note_db_view operation: Delete");
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "update", "settings", "{", kT1).rfind("invalid argument: ", 0), 0u);
  EXPECT_EQ(db.cell("SELECT name FROM note_db_tables WHERE uuid = 'T'"), SqlValue("Tasks"));
}

// Fields and rows belong to the table and end with it. The view hangs on the page, so it outlives
// the table.
TEST_F(NoteDbApplier, TableDeleteTakesFieldsAndRowsButNotViews) {
  // R0 is already deleted at kT1 when the table goes at kT2. It shows that the cascade leaves
  // older tombstones with their own time.
  ASSERT_EQ(db.apply(apply_note_db_row, "R0", "create", {}, R"({"table_uuid":"T"})", kT0), "ok");
  ASSERT_EQ(db.apply(apply_note_db_row, "R0", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_note_db_table, "T", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(db.row("SELECT name, deleted_at, updated_at FROM note_db_tables WHERE uuid = 'T'"),
            (SqlRow{SqlValue(""), SqlValue(kT2), SqlValue(kT2)}));
  EXPECT_EQ(db.row("SELECT name, config, deleted_at FROM note_db_fields WHERE uuid = 'F'"),
            (SqlRow{SqlValue(""), SqlValue("{}"), SqlValue(kT2)}));
  EXPECT_EQ(db.row("SELECT data, deleted_at FROM note_db_rows WHERE uuid = 'R'"),
            (SqlRow{SqlValue("{}"), SqlValue(kT2)}));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_db_rows WHERE uuid = 'R0'"), SqlValue(kT1));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_db_views WHERE uuid = 'V'"), SqlValue());
  EXPECT_EQ(db.apply(apply_note_db_table, "nope", "delete", {}, {}, kT3), "ok");
}

// A delete empties the user's content but keeps the record. JSON columns are reset to an empty
// object, not to an empty string.
TEST_F(NoteDbApplier, SingleDeletesBlankTheirPayload) {
  EXPECT_EQ(db.apply(apply_note_db_view, "V", "delete", {}, {}, kT1), "ok");
  // The repeated delete at kT2 changes nothing: the expected deleted_at below is that of the
  // first.
  EXPECT_EQ(db.apply(apply_note_db_view, "V", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(db.row("SELECT name, config, deleted_at FROM note_db_views WHERE uuid = 'V'"),
            (SqlRow{SqlValue(""), SqlValue("{}"), SqlValue(kT1)}));
  EXPECT_EQ(db.apply(apply_note_db_field, "F", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.row("SELECT name, deleted_at FROM note_db_fields WHERE uuid = 'F'"),
            (SqlRow{SqlValue(""), SqlValue(kT1)}));
  EXPECT_EQ(db.apply(apply_note_db_row, "R", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.cell("SELECT data FROM note_db_rows WHERE uuid = 'R'"), SqlValue("{}"));
}

TEST_F(NoteDbApplier, PageCascadeReachesTablesOfTheWholeSubtree) {
  // C is a child page of D with its own table and row, so the cascade has to walk down the page
  // tree and not stop at D.
  ASSERT_EQ(db.apply(note::apply_note_page, "C", "create", {}, R"({"parent_uuid":"D","kind":"database"})", kT0), "ok");
  ASSERT_EQ(db.apply(apply_note_db_table, "CT", "create", {}, R"({"page_uuid":"C"})", kT0), "ok");
  ASSERT_EQ(db.apply(apply_note_db_row, "CR", "create", {}, R"({"table_uuid":"CT"})", kT0), "ok");
  // A row left live under a table tombstoned without its rows is reached too.
  db.exec("UPDATE note_db_tables SET deleted_at = '2024-05-01 10:00:00.500' WHERE uuid = 'CT'");
  // The cascade takes the local integer id of the page, not its uuid, so the id is read back
  // first.
  const SqlValue page_id = db.cell("SELECT id FROM note_pages WHERE uuid = 'D'");
  ASSERT_TRUE(note_db_page_cascade(db.conn(), *page_id.integer(), kT2));
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_db_tables WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_db_fields WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_db_views WHERE deleted_at IS NULL"), 0);
  // CR was still live and gets the cascade's time kT2, although its table was tombstoned earlier.
  // The table keeps that earlier time.
  EXPECT_EQ(db.row("SELECT data, deleted_at FROM note_db_rows WHERE uuid = 'CR'"),
            (SqlRow{SqlValue("{}"), SqlValue(kT2)}));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_db_tables WHERE uuid = 'CT'"), SqlValue("2024-05-01 10:00:00.500"));
  // The pages themselves are the page delete's business.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_pages WHERE deleted_at IS NULL"), 2);
}

}  // namespace
}  // namespace calyra_sync_engine
