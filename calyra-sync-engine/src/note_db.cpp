/*
 * Applies synced creates, updates and deletes to the tables, fields, rows and views that belong to
 * note pages. The apply functions hand by_op one lambda per operation, and the work runs as SQL on
 * the caller's connection. A create first resolves its parent uuid to a live row id, so a page has
 * to be there before its tables and views, and a table before its fields and rows. A delete keeps
 * the row as a tombstone with deleted_at set and its name or content blanked. note_db_page_cascade
 * does the same for everything these four tables hold under a page.
 */
#include "calyra_sync_engine/note_db.h"

#include <string>

#include "applier_kit.h"
#include "calyra_core/util.h"
#include "note_subtree.h"

namespace calyra_sync_engine::note_db {
namespace {

using namespace kit;
using calyra_core::parse::parse_obj;
using calyra_core::util::exists;
using calyra_core::util::query_id;

// A parent has to be live, not just present. A tombstoned page gives no id, so a child that
// arrives after its page was deleted is dropped instead of being attached to it.
constexpr std::string_view kLivePage = "SELECT id FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL";
constexpr std::string_view kLiveTable = "SELECT id FROM note_db_tables WHERE uuid = ?1 AND deleted_at IS NULL";


// A create's common start: the decoded value, or nothing when the uuid
// exists already (live or tombstoned).
EngineResult<std::optional<Json>> fresh_value(SqlConn& conn, std::string_view exists_sql, std::string_view uuid,
                                              std::optional<std::string_view> value) {
  KIT_LET(obj, parse_obj(value));
  // The exists_sql passed in must not filter on deleted_at. With such a filter, a create that
  // arrives again after the delete would count as new and go on to insert the same uuid a second
  // time.
  KIT_LET(found, exists(conn, exists_sql, uuid));
  if (found) return std::optional<Json>();
  return std::optional<Json>(std::move(obj));
}

EngineResult<void> create_table(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                                std::string_view ts) {
  KIT_LET(obj, fresh_value(conn, "SELECT 1 FROM note_db_tables WHERE uuid = ?1", uuid, value));
  if (!obj) return {};
  // With no live page the create ends without an error and without a row. Fields and rows that
  // name this table later then find no live table and are dropped in turn.
  KIT_LET(page_id, ref_id(conn, *obj, "page_uuid", kLivePage));
  if (!page_id) return {};
  // Missing keys fall back to defaults: a value holding only page_uuid gives a table with an empty
  // name, visible true and position 0. The value list must follow the order of the placeholders.
  return run(conn,
             "INSERT INTO note_db_tables (uuid, page_id, name, visible, position, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
             {uuid, *page_id, text_key(*obj, "name").value_or(""), bool_key(*obj, "visible").value_or(true),
              int_key(*obj, "position").value_or(0), ts});
}

EngineResult<void> create_field(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                                std::string_view ts) {
  KIT_LET(obj, fresh_value(conn, "SELECT 1 FROM note_db_fields WHERE uuid = ?1", uuid, value));
  if (!obj) return {};
  KIT_LET(table_id, ref_id(conn, *obj, "table_uuid", kLiveTable));
  if (!table_id) return {};
  // The config is stored as text, so its default is the two-character string {} and not a nested
  // object. A field without a field_type becomes a "text" field.
  return run(conn,
             "INSERT INTO note_db_fields (uuid, table_id, name, field_type, config, position, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {uuid, *table_id, text_key(*obj, "name").value_or(""), text_key(*obj, "field_type").value_or("text"),
              text_key(*obj, "config").value_or("{}"), int_key(*obj, "position").value_or(0), ts});
}

EngineResult<void> create_row(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                              std::string_view ts) {
  KIT_LET(obj, fresh_value(conn, "SELECT 1 FROM note_db_rows WHERE uuid = ?1", uuid, value));
  if (!obj) return {};
  // Rows hang on the table's numeric id, not on its uuid, which is why the uuid from the value is
  // translated here before the insert.
  KIT_LET(table_id, ref_id(conn, *obj, "table_uuid", kLiveTable));
  if (!table_id) return {};
  return run(conn,
             "INSERT INTO note_db_rows (uuid, table_id, data, position, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             {uuid, *table_id, text_key(*obj, "data").value_or("{}"), int_key(*obj, "position").value_or(0), ts});
}

EngineResult<void> create_view(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                               std::string_view ts) {
  KIT_LET(obj, fresh_value(conn, "SELECT 1 FROM note_db_views WHERE uuid = ?1", uuid, value));
  if (!obj) return {};
  // A view belongs to a page, not to a table, so it resolves page_uuid and is not touched by
  // delete_table.
  KIT_LET(page_id, ref_id(conn, *obj, "page_uuid", kLivePage));
  if (!page_id) return {};
  // A view created without flags is visible but not the default one. Nothing here clears
  // is_default on other views of the same page.
  return run(conn,
             "INSERT INTO note_db_views (uuid, page_id, name, view_type, config, visible, is_default, position, "
             "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
             {uuid, *page_id, text_key(*obj, "name").value_or(""), text_key(*obj, "view_type").value_or("table"),
              text_key(*obj, "config").value_or("{}"), bool_key(*obj, "visible").value_or(true),
              bool_key(*obj, "is_default").value_or(false), int_key(*obj, "position").value_or(0), ts});
}

// The "settings" statement of one entity, its keys bound as typed values or
// NULL (COALESCE keeps the stored column), then ts and the uuid.
EngineResult<void> update_settings(SqlConn& conn, std::string_view entity, std::string_view uuid,
                                   std::optional<std::string_view> value, std::string_view ts) {
  KIT_LET(obj, parse_obj(value));
  // The three branches bind different columns, so the placeholder numbers of ts and uuid shift
  // with each: ?4 and ?5 for a table, ?5 and ?6 for a field, ?7 and ?8 for a view. Adding a column
  // means renumbering both. As an example, {"name":"Tasks"} for a table binds the name and two
  // NULLs, so visible and position stay as stored. An empty string is not NULL and does overwrite
  // the name.
  if (entity == "note_db_table") {
    return run(conn,
               "UPDATE note_db_tables SET name = COALESCE(?1, name), visible = COALESCE(?2, visible), "
               "position = COALESCE(?3, position), updated_at = ?4 WHERE uuid = ?5",
               {opt(text_key(obj, "name")), opt(bool_key(obj, "visible")), opt(int_key(obj, "position")), ts, uuid});
  }
  if (entity == "note_db_field") {
    return run(conn,
               "UPDATE note_db_fields SET name = COALESCE(?1, name), field_type = COALESCE(?2, field_type), "
               "config = COALESCE(?3, config), position = COALESCE(?4, position), updated_at = ?5 WHERE uuid = ?6",
               {opt(text_key(obj, "name")), opt(text_key(obj, "field_type")), opt(text_key(obj, "config")),
                opt(int_key(obj, "position")), ts, uuid});
  }
  // Reached for any entity other than table or field. That is correct only because update sends
  // rows elsewhere, which leaves note_db_view as the remaining caller.
  return run(conn,
             "UPDATE note_db_views SET name = COALESCE(?1, name), view_type = COALESCE(?2, view_type), "
             "config = COALESCE(?3, config), visible = COALESCE(?4, visible), is_default = COALESCE(?5, is_default), "
             "position = COALESCE(?6, position), updated_at = ?7 WHERE uuid = ?8",
             {opt(text_key(obj, "name")), opt(text_key(obj, "view_type")), opt(text_key(obj, "config")),
              opt(bool_key(obj, "visible")), opt(bool_key(obj, "is_default")), opt(int_key(obj, "position")), ts,
              uuid});
}

// A row edit: a JSON string replaces the cells whole; an object carries the
// cells as text under "data" and/or a "position"; anything else is ignored.
EngineResult<void> update_row_data(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                                   std::string_view ts) {
  // An absent value leaves the row alone, updated_at included, and is settled before anything is
  // parsed.
  if (!value) return {};
  KIT_LET(v, parse_obj(value));
  // The stored cells are the decoded content of the JSON string, without its outer quotes and
  // escapes: "{\"a\":1}" is saved as {"a":1}.
  if (v.is_string()) {
    return run(conn, "UPDATE note_db_rows SET data = ?1, updated_at = ?2 WHERE uuid = ?3",
               {v.get<std::string>(), ts, uuid});
  }
  if (!v.is_object()) return {};
  // Only the two named keys count. {"position":2000} binds NULL and 2000, so the cells stay and
  // the row moves, while a bare cell object such as {"a":1} changes no cells and only sets
  // updated_at.
  return run(conn,
             "UPDATE note_db_rows SET data = COALESCE(?1, data), position = COALESCE(?2, position), updated_at = ?3 "
             "WHERE uuid = ?4",
             {opt(text_key(v, "data")), opt(int_key(v, "position")), ts, uuid});
}

// The update of one entity: gate on `table`, then its single field.
EngineResult<void> update(SqlConn& conn, std::string_view entity, std::string_view table, std::string_view uuid,
                          std::optional<std::string_view> field_in, std::optional<std::string_view> value,
                          std::string_view ts) {
  // entity and table must name the same kind of object, since the gate looks at table while the
  // branches below and the error look at entity. When the gate yields no field, the update ends
  // quietly.
  KIT_LET(field, gated_field(conn, table, uuid, field_in, ts));
  if (!field) return {};
  // Rows accept only "data" and the other three entities only "settings". "settings" sent for a
  // row therefore ends in unknown_field, as does "data" sent for a view.
  const bool is_row = entity == "note_db_row";
  if (is_row && *field == "data") return update_row_data(conn, uuid, value, ts);
  if (!is_row && *field == "settings") return update_settings(conn, entity, uuid, value, ts);
  return unknown_field(entity, *field);
}

EngineResult<void> delete_table(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // The lookup also finds a table that is already tombstoned. A repeated delete thus still sweeps
  // up fields and rows that are live under it, while an unknown uuid ends here.
  KIT_LET(id, query_id(conn, "SELECT id FROM note_db_tables WHERE uuid = ?1", uuid));
  if (!id) return {};
  KIT_TRY(run(conn,
              "UPDATE note_db_fields SET deleted_at = ?2, updated_at = ?2, name = '', config = '{}' "
              "WHERE deleted_at IS NULL AND table_id = ?1",
              {*id, ts}));
  KIT_TRY(run(conn,
              "UPDATE note_db_rows SET deleted_at = ?2, updated_at = ?2, data = '{}' "
              "WHERE deleted_at IS NULL AND table_id = ?1",
              {*id, ts}));
  // The deleted_at test keeps the time of the first delete: a second one matches no table row and
  // changes neither timestamp.
  return run(conn,
             "UPDATE note_db_tables SET deleted_at = ?2, updated_at = ?2, name = '' WHERE deleted_at IS NULL AND id = ?1",
             {*id, ts});
}

}  // namespace

EngineResult<void> apply_note_db_table(SqlConn& conn, std::string_view uuid, std::string_view op,
                                       std::optional<std::string_view> field, std::optional<std::string_view> value,
                                       std::string_view ts) {
  // The lambdas go to by_op in the order create, update, delete. Only the update needs field, as a
  // create carries its whole content in value and a delete needs just uuid and ts.
  return by_op(
      "note_db_table", op, [&] { return create_table(conn, uuid, value, ts); },
      [&] { return update(conn, "note_db_table", "note_db_tables", uuid, field, value, ts); },
      [&] { return delete_table(conn, uuid, ts); });
}

EngineResult<void> apply_note_db_field(SqlConn& conn, std::string_view uuid, std::string_view op,
                                       std::optional<std::string_view> field, std::optional<std::string_view> value,
                                       std::string_view ts) {
  return by_op(
      "note_db_field", op, [&] { return create_field(conn, uuid, value, ts); },
      [&] { return update(conn, "note_db_field", "note_db_fields", uuid, field, value, ts); },
      [&] {
        // A field has nothing below it, so one statement is enough. An unknown or already deleted
        // uuid matches no row and is not an error.
        return run(conn,
                   "UPDATE note_db_fields SET deleted_at = ?1, updated_at = ?1, name = '', config = '{}' "
                   "WHERE uuid = ?2 AND deleted_at IS NULL",
                   {ts, uuid});
      });
}

EngineResult<void> apply_note_db_row(SqlConn& conn, std::string_view uuid, std::string_view op,
                                     std::optional<std::string_view> field, std::optional<std::string_view> value,
                                     std::string_view ts) {
  return by_op(
      "note_db_row", op, [&] { return create_row(conn, uuid, value, ts); },
      [&] { return update(conn, "note_db_row", "note_db_rows", uuid, field, value, ts); },
      [&] {
        // A row has no name column to blank, so its cells are reset to an empty JSON object, the
        // same value create_row uses as default.
        return run(conn,
                   "UPDATE note_db_rows SET deleted_at = ?1, updated_at = ?1, data = '{}' "
                   "WHERE uuid = ?2 AND deleted_at IS NULL",
                   {ts, uuid});
      });
}

EngineResult<void> apply_note_db_view(SqlConn& conn, std::string_view uuid, std::string_view op,
                                      std::optional<std::string_view> field, std::optional<std::string_view> value,
                                      std::string_view ts) {
  return by_op(
      "note_db_view", op, [&] { return create_view(conn, uuid, value, ts); },
      [&] { return update(conn, "note_db_view", "note_db_views", uuid, field, value, ts); },
      [&] {
        // view_type, visible and is_default keep their values in the tombstone; only the name and
        // config are emptied.
        return run(conn,
                   "UPDATE note_db_views SET deleted_at = ?1, updated_at = ?1, name = '', config = '{}' "
                   "WHERE uuid = ?2 AND deleted_at IS NULL",
                   {ts, uuid});
      });
}

EngineResult<void> note_db_page_cascade(SqlConn& conn, std::int64_t page_id, std::string_view ts) {
  // The statements are built on the first call and reused, which works because no id or time is
  // written into the text. The visible parts use only ?2 for ts, leaving ?1, the page id, to the
  // piece that around puts between them. The closing text must match the brackets left open: two
  // here and for rows, which reach the page through note_db_tables, and one for views and tables.
  static const std::string kFields = note_subtree::around(
      "UPDATE note_db_fields SET deleted_at = ?2, updated_at = ?2, name = '', config = '{}' WHERE deleted_at IS NULL "
      "AND table_id IN (SELECT id FROM note_db_tables WHERE page_id IN (",
      "))");
  static const std::string kRows = note_subtree::around(
      "UPDATE note_db_rows SET deleted_at = ?2, updated_at = ?2, data = '{}' WHERE deleted_at IS NULL AND table_id IN "
      "(SELECT id FROM note_db_tables WHERE page_id IN (",
      "))");
  static const std::string kViews = note_subtree::around(
      "UPDATE note_db_views SET deleted_at = ?2, updated_at = ?2, name = '', config = '{}' WHERE deleted_at IS NULL "
      "AND page_id IN (",
      ")");
  static const std::string kTables = note_subtree::around(
      "UPDATE note_db_tables SET deleted_at = ?2, updated_at = ?2, name = '' WHERE deleted_at IS NULL AND page_id IN (",
      ")");
  // The lookups of fields and rows do not test whether the table is live, so children of an
  // earlier deleted table are covered too. Each statement takes the same two values in the same
  // order.
  for (const std::string* sql : {&kFields, &kRows, &kViews, &kTables}) KIT_TRY(run(conn, *sql, {page_id, ts}));
  return {};
}

}  // namespace calyra_sync_engine::note_db
