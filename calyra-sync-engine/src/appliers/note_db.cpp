/*
 * Applies synced create, update and delete operations to the databases kept inside note pages:
 * tables with their fields and rows, and views that hang directly on a page. Each public apply
 * function hands its three handlers to apply_op; updates go on through apply_update to a handler
 * chosen by field name. Creates resolve their parent first, insert, then let an already deleted
 * parent's delete run again over the new row. Deletes are tombstones that keep the row, blank its
 * content and give way to an earlier delete. The page delete in the note applier reaches these
 * rows through the cascade at the end.
 */
#include "calyra_sync_engine/appliers/note_db.h"

#include <array>
#include <string>

#include "calyra_sync_engine/appliers/note.h"
#include "try.h"
#include "note_subtree.h"

namespace calyra_sync_engine::note_db {
namespace {

using calyra_core::parse::bool_member;
using calyra_core::parse::i64_member;
using calyra_core::parse::parse_obj;
using calyra_core::parse::string_member;

// A create names its page or table live or deleted: under a deleted one it
// is stored, then tombstoned as that delete leaves what it finds
// (follow_deleted_parents), so that it ends as where the create came first.
constexpr std::string_view kPage = "SELECT id FROM note_pages WHERE uuid = ?1";
constexpr std::string_view kTable = "SELECT id FROM note_db_tables WHERE uuid = ?1";
// The four lookups below start from the stored child and give its parent's uuid and delete time,
// so they find nothing until the child has been inserted.
constexpr std::string_view kPageOfTable =
    "SELECT p.uuid, p.deleted_at FROM note_db_tables x JOIN note_pages p ON p.id = x.page_id WHERE x.uuid = ?1";
constexpr std::string_view kPageOfView =
    "SELECT p.uuid, p.deleted_at FROM note_db_views x JOIN note_pages p ON p.id = x.page_id WHERE x.uuid = ?1";
// Looking at the direct parent is enough for fields and rows: a page delete tombstones the page's
// tables as well, so the deletion shows on the table itself.
constexpr std::string_view kTableOfField =
    "SELECT t.uuid, t.deleted_at FROM note_db_fields x JOIN note_db_tables t ON t.id = x.table_id WHERE x.uuid = ?1";
constexpr std::string_view kTableOfRow =
    "SELECT t.uuid, t.deleted_at FROM note_db_rows x JOIN note_db_tables t ON t.id = x.table_id WHERE x.uuid = ?1";

// A create's decoded value and the id of its parent (the value's
// `parent_key` through `parent_sql`); nothing when the uuid exists already,
// live or tombstoned, or the parent is missing.
struct Fresh {
  Json obj;
  // The local integer id, not the uuid: it goes into page_id for tables and views, and into
  // table_id for fields and rows.
  std::int64_t parent_id;
};
// The value is parsed before the lookups, so a parse error is returned even for a uuid that is
// stored already. An empty optional is a success that tells the caller to stop, not an error.
EngineResult<std::optional<Fresh>> fresh_create(SqlConn& conn, std::string_view exists_sql, std::string_view uuid,
                                                OptText value, std::string_view parent_key,
                                                std::string_view parent_sql) {
  LET(obj, parse_obj(value));
  LET(found, calyra_core::util::exists(conn, exists_sql, uuid));
  // A repeated create must not overwrite later edits or bring a tombstoned row back, so it ends
  // here without touching the row.
  if (found) return std::optional<Fresh>();
  LET(parent_id, resolve_id(conn, parent_sql, string_member(obj, parent_key)));
  if (!parent_id) return std::optional<Fresh>();
  return std::optional<Fresh>(Fresh{std::move(obj), *parent_id});
}

// For creates only, where a missing position becomes 0. The settings updates bind NULL instead, so
// there a missing position keeps the stored one.
std::int64_t position_of(const Json& obj) { return i64_member(obj, "position").value_or(0); }

// Example: the page was deleted at time 10 and this create carries time 12. The page id still
// resolves, the table is inserted live, and the page's delete then runs again at 10 and tombstones
// it, since its deleted_at is NULL.
EngineResult<void> create_table(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(c, fresh_create(conn, "SELECT 1 FROM note_db_tables WHERE uuid = ?1", uuid, value, "page_uuid", kPage));
  if (!c) return {};
  TRY(run(
      conn,
      "INSERT INTO note_db_tables (uuid, page_id, name, visible, position, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {uuid, c->parent_id, text_or(c->obj, "name", ""), flag_or(c->obj, "visible", true), position_of(c->obj), ts}));
  // Must follow the insert, because the lookup joins from the new row. The page's delete comes
  // back to this code through note_db_page_cascade.
  return follow_deleted_parents(conn, kPageOfTable, uuid, {note::apply_note_page});
}

EngineResult<void> create_field(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(c, fresh_create(conn, "SELECT 1 FROM note_db_fields WHERE uuid = ?1", uuid, value, "table_uuid", kTable));
  if (!c) return {};
  TRY(run(conn,
             "INSERT INTO note_db_fields (uuid, table_id, name, field_type, config, position, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {uuid, c->parent_id, text_or(c->obj, "name", ""), text_or(c->obj, "field_type", "text"),
              text_or(c->obj, "config", "{}"), position_of(c->obj), ts}));
  // Running the table's delete again ends in delete_table, which takes the new field with it.
  // Fields and rows already deleted at or before that time fail its guard and stay as they are.
  return follow_deleted_parents(conn, kTableOfField, uuid, {apply_note_db_table});
}

EngineResult<void> create_row(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(c, fresh_create(conn, "SELECT 1 FROM note_db_rows WHERE uuid = ?1", uuid, value, "table_uuid", kTable));
  if (!c) return {};
  // The cells are stored as text, and the default '{}' is also what a delete leaves behind.
  TRY(run(conn, "INSERT INTO note_db_rows (uuid, table_id, data, position, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             {uuid, c->parent_id, text_or(c->obj, "data", "{}"), position_of(c->obj), ts}));
  return follow_deleted_parents(conn, kTableOfRow, uuid, {apply_note_db_table});
}

// A view belongs to the page and not to a table, so its parent key is page_uuid and deleting a
// table leaves the views alone.
EngineResult<void> create_view(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(c, fresh_create(conn, "SELECT 1 FROM note_db_views WHERE uuid = ?1", uuid, value, "page_uuid", kPage));
  if (!c) return {};
  TRY(run(conn,
             "INSERT INTO note_db_views (uuid, page_id, name, view_type, config, visible, is_default, position, "
             "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
             {uuid, c->parent_id, text_or(c->obj, "name", ""), text_or(c->obj, "view_type", "table"),
              text_or(c->obj, "config", "{}"), flag_or(c->obj, "visible", true), flag_or(c->obj, "is_default", false),
              position_of(c->obj), ts}));
  return follow_deleted_parents(conn, kPageOfView, uuid, {note::apply_note_page});
}

// "settings": each key binds its typed value or NULL, which keeps the stored
// column; the statement runs even without any key, stamping updated_at.

EngineResult<void> table_settings(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  // Example: {"name":"A"} binds 'A', NULL, NULL, so the name changes while visible and position
  // keep their stored values.
  return run(conn,
             "UPDATE note_db_tables SET name = COALESCE(?1, name), visible = COALESCE(?2, visible), "
             "position = COALESCE(?3, position), updated_at = ?4 WHERE uuid = ?5",
             {text_or_null(obj, "name"), or_null(bool_member(obj, "visible")), or_null(i64_member(obj, "position")),
              u.ts, u.uuid});
}

EngineResult<void> field_settings(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  // An empty string is not NULL to COALESCE, so "name":"" does blank the name; only a NULL binding
  // keeps the column.
  return run(conn,
             "UPDATE note_db_fields SET name = COALESCE(?1, name), field_type = COALESCE(?2, field_type), "
             "config = COALESCE(?3, config), position = COALESCE(?4, position), updated_at = ?5 WHERE uuid = ?6",
             {text_or_null(obj, "name"), text_or_null(obj, "field_type"), text_or_null(obj, "config"),
              or_null(i64_member(obj, "position")), u.ts, u.uuid});
}

EngineResult<void> view_settings(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  // A false flag is bound as a value and not as NULL, so "visible":false hides the view, while
  // leaving the key out keeps the stored flag.
  return run(conn,
             "UPDATE note_db_views SET name = COALESCE(?1, name), view_type = COALESCE(?2, view_type), "
             "config = COALESCE(?3, config), visible = COALESCE(?4, visible), is_default = COALESCE(?5, is_default), "
             "position = COALESCE(?6, position), updated_at = ?7 WHERE uuid = ?8",
             {text_or_null(obj, "name"), text_or_null(obj, "view_type"), text_or_null(obj, "config"),
              or_null(bool_member(obj, "visible")), or_null(bool_member(obj, "is_default")),
              or_null(i64_member(obj, "position")), u.ts, u.uuid});
}

// A row edit: a JSON string replaces the cells whole; an object carries the
// cells as text under "data" and/or a "position"; anything else is ignored.
EngineResult<void> row_data(SqlConn& conn, const FieldUpdate& u) {
  // Without a value nothing is written and updated_at stays, unlike an object without known keys,
  // which still stamps the row below.
  if (!u.value) return {};
  LET(v, parse_obj(u.value));
  if (v.is_string()) {
    // The string's content is stored as it is, without being parsed a second time: the value
    // "{\"a\":1}" puts {"a":1} into data. The position is kept.
    return run(conn, "UPDATE note_db_rows SET data = ?1, updated_at = ?2 WHERE uuid = ?3",
               {v.get<std::string>(), u.ts, u.uuid});
  }
  if (!v.is_object()) return {};
  // Example: {"position":3} binds NULL for data, so the row moves and its cells stay.
  return run(conn,
             "UPDATE note_db_rows SET data = COALESCE(?1, data), position = COALESCE(?2, position), updated_at = ?3 "
             "WHERE uuid = ?4",
             {text_or_null(v, "data"), or_null(i64_member(v, "position")), u.ts, u.uuid});
}

// The names here are matched against the operation's field, not against keys in its value: a
// table's name changes through "settings" with a "name" key, as there is no arm called "name".
constexpr auto kTableArms = std::to_array<FieldArm>({{"settings", table_settings}});
constexpr auto kFieldArms = std::to_array<FieldArm>({{"settings", field_settings}});
constexpr auto kViewArms = std::to_array<FieldArm>({{"settings", view_settings}});
constexpr auto kRowArms = std::to_array<FieldArm>({{"data", row_data}});

// Fields and rows are found by table_id, so the uuid is turned into the id first; an unknown uuid
// is a successful no-op. Here ?1 is the id and ?2 the time, the reverse of the single-row deletes
// below.
EngineResult<void> delete_table(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(id, calyra_core::util::query_id(conn, "SELECT id FROM note_db_tables WHERE uuid = ?1", uuid));
  if (!id) return {};
  // The guard lets the earliest delete win in whichever order they arrive. With a table delete at
  // 9, a field deleted at 5 stays as it is, while one deleted at 12 is taken by this delete.
  TRY(run(conn,
              "UPDATE note_db_fields SET " TOMBSTONE_TIMES("note_db_fields", "note_db_field", "?2") ", name = '', config = '{}' "
              "WHERE (deleted_at IS NULL OR deleted_at > ?2) AND table_id = ?1",
              {*id, ts}));
  TRY(run(conn,
              "UPDATE note_db_rows SET " TOMBSTONE_TIMES("note_db_rows", "note_db_row", "?2") ", data = '{}' "
              "WHERE (deleted_at IS NULL OR deleted_at > ?2) AND table_id = ?1",
              {*id, ts}));
  return run(
      conn,
      "UPDATE note_db_tables SET " TOMBSTONE_TIMES("note_db_tables", "note_db_table", "?2") ", name = '' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND id = ?1",
      {*id, ts});
}

EngineResult<void> update_note_db_table(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                        std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM note_db_tables WHERE uuid = ?1", Gate::Standard, "note_db_table",
                      kTableArms, uuid, field, value, ts);
}

EngineResult<void> update_note_db_field(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                        std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM note_db_fields WHERE uuid = ?1", Gate::Standard, "note_db_field",
                      kFieldArms, uuid, field, value, ts);
}

// The last argument of TOMBSTONE_TIMES names the placeholder that holds the time, so it must agree
// with the order of the bound values: ?1 is the time here. An unknown uuid matches no row and
// still succeeds.
EngineResult<void> delete_note_db_field(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE note_db_fields SET " TOMBSTONE_TIMES("note_db_fields", "note_db_field", "?1") ", name = '', config = '{}' WHERE uuid = ?2 AND "
             "(deleted_at IS NULL OR deleted_at > ?1)",
             {ts, uuid});
}

EngineResult<void> update_note_db_row(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                      std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM note_db_rows WHERE uuid = ?1", Gate::Standard, "note_db_row",
                      kRowArms, uuid, field, value, ts);
}

EngineResult<void> delete_note_db_row(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(
      conn,
      "UPDATE note_db_rows SET " TOMBSTONE_TIMES("note_db_rows", "note_db_row", "?1") ", data = '{}' WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
      {ts, uuid});
}

EngineResult<void> update_note_db_view(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                       std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM note_db_views WHERE uuid = ?1", Gate::Standard, "note_db_view",
                      kViewArms, uuid, field, value, ts);
}

// Only name and config are blanked; view_type, the flags and the position stay on the tombstone.
EngineResult<void> delete_note_db_view(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE note_db_views SET " TOMBSTONE_TIMES("note_db_views", "note_db_view", "?1") ", name = '', config = '{}' WHERE uuid = ?2 AND "
             "(deleted_at IS NULL OR deleted_at > ?1)",
             {ts, uuid});
}

}  // namespace

// Handlers go in the order create, update, delete. Besides direct calls, creating a field or row
// under a deleted table comes through here to run that table's delete again.
EngineResult<void> apply_note_db_table(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts) {
  return apply_op(conn, "note_db_table", {create_table, update_note_db_table, delete_table}, uuid, op, field, value,
                  ts);
}

EngineResult<void> apply_note_db_field(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts) {
  return apply_op(conn, "note_db_field", {create_field, update_note_db_field, delete_note_db_field}, uuid, op, field,
                  value, ts);
}

EngineResult<void> apply_note_db_row(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                     OptText value, std::string_view ts) {
  return apply_op(conn, "note_db_row", {create_row, update_note_db_row, delete_note_db_row}, uuid, op, field, value,
                  ts);
}

EngineResult<void> apply_note_db_view(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts) {
  return apply_op(conn, "note_db_view", {create_view, update_note_db_view, delete_note_db_view}, uuid, op, field, value,
                  ts);
}

// Called by the page delete with the id of the topmost page as ?1 and the time as ?2. The
// statement texts never change, so they are built once, on the first call.
EngineResult<void> note_db_page_cascade(SqlConn& conn, std::int64_t page_id, std::string_view ts) {
  // The inner select on tables does not test deleted_at, so a field added under an already
  // tombstoned table is still reached when the page's delete runs again.
  static const std::string kFields = note_subtree::around(
      "UPDATE note_db_fields SET " TOMBSTONE_TIMES("note_db_fields", "note_db_field", "?2") ", name = '', config = '{}' WHERE (deleted_at IS NULL OR deleted_at > ?2) "
      "AND table_id IN (SELECT id FROM note_db_tables WHERE page_id IN (",
      "))");
  // Two closing brackets, since the page subtree sits inside the select on tables; views and
  // tables carry page_id themselves and need one.
  static const std::string kRows = note_subtree::around(
      "UPDATE note_db_rows SET " TOMBSTONE_TIMES("note_db_rows", "note_db_row", "?2") ", data = '{}' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND table_id IN "
      "(SELECT id FROM note_db_tables WHERE page_id IN (",
      "))");
  static const std::string kViews = note_subtree::around(
      "UPDATE note_db_views SET " TOMBSTONE_TIMES("note_db_views", "note_db_view", "?2") ", name = '', config = '{}' WHERE (deleted_at IS NULL OR deleted_at > ?2) "
      "AND page_id IN (",
      ")");
  static const std::string kTables = note_subtree::around(
      "UPDATE note_db_tables SET " TOMBSTONE_TIMES("note_db_tables", "note_db_table", "?2") ", name = '' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND page_id IN (",
      ")");
  return run_all(conn, {kFields, kRows, kViews, kTables}, {page_id, ts});
}

}  // namespace calyra_sync_engine::note_db
