/*
 * Manages the structured tables that live in note pages: tables and views hang off a page, fields
 * and rows off a table. Lookups, listings and inserts go through shared helpers driven by a Family
 * constant, while updates and deletes carry their own SQL. New items go after their live siblings,
 * patches keep whatever they leave out, and deletes mark the row and blank its texts. Deleting a
 * table takes its fields and rows along in the same transaction.
 */
#include "calyra_core/models/note_db.h"

#include "calyra_core/text.h"
#include "models/model_support.h"

namespace calyra_core::models::note_db {
namespace {

// The fixed facts of one of the four tables; statements are built only from
// these.
struct Family {
  // These three are spliced into the SQL text, since table and column names cannot be bound as
  // parameters. They must therefore stay compile-time constants and never carry input.
  std::string_view table;
  // Must include each column that the matching from_row asks for by name; a new member there needs
  // its column added here too.
  std::string_view columns;
  std::string_view parent;  // the sibling scope
};

constexpr Family kTables{"note_db_tables",
                         "id, uuid, page_id, name, visible, position, created_at, updated_at, deleted_at", "page_id"};
constexpr Family kFields{"note_db_fields",
                         "id, uuid, table_id, name, field_type, config, position, created_at, updated_at, deleted_at",
                         "table_id"};
constexpr Family kRows{"note_db_rows", "id, uuid, table_id, data, position, created_at, updated_at, deleted_at",
                       "table_id"};
// A view's parent is the page, not a table, which is why delete_table leaves views alone.
constexpr Family kViews{"note_db_views",
                        "id, uuid, page_id, name, view_type, config, visible, is_default, position, created_at, "
                        "updated_at, deleted_at",
                        "page_id"};

std::string select_from(const Family& f) {
  return "SELECT " + std::string(f.columns) + " FROM " + std::string(f.table);
}

// Fetches one row by a single key. The column name becomes part of the statement and only the key
// is bound, so callers pass the literals "id" or "uuid". There is no deleted_at test: a deleted
// row is returned too, and the caller has to look at its deleted_at.
template <class T>
CoreResult<T> get_where(const sql::Connection& conn, const Family& f, std::string_view key_column, sql::Param key) {
  return conn.query_one(select_from(f) + " WHERE " + std::string(key_column) + " = ?1", {key}, T::from_row);
}

// Lists the live children of one parent. Position alone can tie, since patches may set it to any
// value, so uuid settles the order.
template <class T>
CoreResult<std::vector<T>> list_live(const sql::Connection& conn, const Family& f, std::int64_t parent) {
  return conn.query_map(select_from(f) + " WHERE " + std::string(f.parent) +
                            " = ?1 AND deleted_at IS NULL ORDER BY position ASC, uuid ASC",
                        {parent}, T::from_row);
}

// Gives the slot after the last live sibling: 1000 when there is none, 3500 when the highest
// position is 2500. The step of 1000 leaves room to place an item between two others without
// renumbering. Deleted siblings do not count, so a position held by a deleted item may be given
// out again.
CoreResult<std::int64_t> next_position(const sql::Connection& conn, const Family& f, std::int64_t parent) {
  return conn.query_row<std::int64_t>("SELECT COALESCE(MAX(position), 0) + 1000 FROM " + std::string(f.table) +
                                          " WHERE " + std::string(f.parent) + " = ?1 AND deleted_at IS NULL",
                                      {parent});
}

// Inserts with a fresh uuid as ?1, the parent as ?2, `values` after them and
// the end-of-siblings position last; returns the new id.
CoreResult<std::int64_t> insert(const sql::Connection& conn, const Family& f, std::int64_t parent,
                                std::string_view sql, std::initializer_list<sql::Param> values) {
  auto position = next_position(conn, f, parent);
  // A failed position lookup ends the call before anything is written.
  if (!position) return fail(position.error());
  // The order here fixes the parameter numbers in the caller's SQL. For add_field the uuid is ?1,
  // the table id ?2, the three values ?3 to ?5 and the position ?6; adding a value shifts the
  // position's number by one.
  std::vector<sql::Param> params{new_uuid(), parent};
  params.insert(params.end(), values.begin(), values.end());
  params.emplace_back(*position);
  return detail::insert(conn, sql, params);
}

// Keeps "not given" apart from "given but blank": an absent name stays nullopt, so the COALESCE in
// the update keeps the old name, while a name of spaces becomes an empty string and replaces it.
std::optional<std::string> trimmed(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  return trim_ws(*name);
}

}  // namespace

// Columns are looked up by name, so their order in the Family constant does not matter, only that
// they are present. The same holds for the other from_row functions below.
NoteDbTable NoteDbTable::from_row(const sql::Row& row) {
  return NoteDbTable{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .page_id = row.get<std::int64_t>("page_id"),
      .name = row.get<std::string>("name"),
      .visible = row.get<bool>("visible"),
      .position = row.get<std::int64_t>("position"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

// The config text is passed on as stored; nothing in this layer parses it.
NoteDbField NoteDbField::from_row(const sql::Row& row) {
  return NoteDbField{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .table_id = row.get<std::int64_t>("table_id"),
      .name = row.get<std::string>("name"),
      .field_type = row.get<std::string>("field_type"),
      .config = row.get<std::string>("config"),
      .position = row.get<std::int64_t>("position"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

NoteDbRow NoteDbRow::from_row(const sql::Row& row) {
  return NoteDbRow{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .table_id = row.get<std::int64_t>("table_id"),
      .data = row.get<std::string>("data"),
      .position = row.get<std::int64_t>("position"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

NoteDbView NoteDbView::from_row(const sql::Row& row) {
  return NoteDbView{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .page_id = row.get<std::int64_t>("page_id"),
      .name = row.get<std::string>("name"),
      .view_type = row.get<std::string>("view_type"),
      .config = row.get<std::string>("config"),
      .visible = row.get<bool>("visible"),
      .is_default = row.get<bool>("is_default"),
      .position = row.get<std::int64_t>("position"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

// Tables

CoreResult<std::int64_t> add_table(const sql::Connection& conn, std::int64_t page_id, std::string_view name) {
  // The statement does not mention visible, so a new table starts with the schema's default for
  // it.
  return insert(conn, kTables, page_id,
                "INSERT INTO note_db_tables (uuid, page_id, name, position) VALUES (?1, ?2, ?3, ?4)",
                {trim_ws(name)});
}

CoreResult<NoteDbTable> get_table(const sql::Connection& conn, std::int64_t id) {
  return get_where<NoteDbTable>(conn, kTables, "id", id);
}

CoreResult<NoteDbTable> get_table_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return get_where<NoteDbTable>(conn, kTables, "uuid", uuid);
}

CoreResult<std::vector<NoteDbTable>> list_tables(const sql::Connection& conn, std::int64_t page_id) {
  return list_live<NoteDbTable>(conn, kTables, page_id);
}

CoreResult<void> update_table(const sql::Connection& conn, std::int64_t id, const TablePatch& patch,
                              std::string_view ts) {
  // An absent patch member binds NULL and COALESCE falls back to the stored value. A patch holding
  // only position 1500 thus moves the table and leaves name and visible as they were. The update
  // time is written even when the patch is empty.
  return detail::write(conn, 
      "UPDATE note_db_tables SET name = COALESCE(?1, name), visible = COALESCE(?2, visible), "
      "position = COALESCE(?3, position), updated_at = ?5 WHERE id = ?4",
      {trimmed(patch.name), patch.visible, patch.position, id, ts});
}

// Marks the table with its fields and rows in one transaction, so that no live child is left under
// a deleted table if a step fails. Children that were already deleted keep their own deletion
// time, because each statement touches live rows only.
CoreResult<void> delete_table(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::in_transaction(conn, [&]() -> CoreResult<void> {
    // All three statements take the time as ?1 and the table id as ?2, which lets one loop run
    // them. MAX with two arguments is SQLite's scalar form: it keeps an updated_at later than the
    // deletion time, and since it gives NULL if either argument is NULL, the COALESCE is needed.
    // The comparison is between texts, so timestamps must share one format that sorts by time.
    for (std::string_view mark : {
             "UPDATE note_db_fields SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), name = "
             "'', config = '{}' "
             "WHERE table_id = ?2 AND deleted_at IS NULL",
             "UPDATE note_db_rows SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), data = '{}' "
             "WHERE table_id = ?2 AND deleted_at IS NULL",
             "UPDATE note_db_tables SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), name = '' "
             "WHERE id = ?2 AND deleted_at IS NULL",
         }) {
      if (auto r = detail::write(conn, mark, {ts, id}); !r) return r;
    }
    return {};
  });
}

// Fields

CoreResult<std::int64_t> add_field(const sql::Connection& conn, std::int64_t table_id, std::string_view name,
                                   std::string_view field_type, std::string_view config) {
  // Only the name is trimmed; type and config are stored as they come, without a check against
  // known types.
  return insert(conn, kFields, table_id,
                "INSERT INTO note_db_fields (uuid, table_id, name, field_type, config, position) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {trim_ws(name), field_type, config});
}

CoreResult<NoteDbField> get_field(const sql::Connection& conn, std::int64_t id) {
  return get_where<NoteDbField>(conn, kFields, "id", id);
}

CoreResult<NoteDbField> get_field_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return get_where<NoteDbField>(conn, kFields, "uuid", uuid);
}

CoreResult<std::vector<NoteDbField>> list_fields(const sql::Connection& conn, std::int64_t table_id) {
  return list_live<NoteDbField>(conn, kFields, table_id);
}

// Changing field_type rewrites the field alone. The data of the table's rows is not converted.
CoreResult<void> update_field(const sql::Connection& conn, std::int64_t id, const FieldPatch& patch,
                              std::string_view ts) {
  return detail::write(conn, 
      "UPDATE note_db_fields SET name = COALESCE(?1, name), field_type = COALESCE(?2, field_type), "
      "config = COALESCE(?3, config), position = COALESCE(?4, position), updated_at = ?6 "
      "WHERE id = ?5",
      {trimmed(patch.name), patch.field_type, patch.config, patch.position, id, ts});
}

// Only the field's own row changes: whatever the table's rows hold for this field stays in their
// data.
CoreResult<void> delete_field(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::write(conn, 
      "UPDATE note_db_fields SET deleted_at = ?2, updated_at = ?2, name = '', "
      "config = '{}' WHERE id = ?1 AND deleted_at IS NULL",
      {id, ts});
}

// Rows

CoreResult<std::int64_t> add_row(const sql::Connection& conn, std::int64_t table_id, std::string_view data) {
  return insert(conn, kRows, table_id,
                "INSERT INTO note_db_rows (uuid, table_id, data, position) VALUES (?1, ?2, ?3, ?4)", {data});
}

CoreResult<NoteDbRow> get_row(const sql::Connection& conn, std::int64_t id) {
  return get_where<NoteDbRow>(conn, kRows, "id", id);
}

CoreResult<NoteDbRow> get_row_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return get_where<NoteDbRow>(conn, kRows, "uuid", uuid);
}

CoreResult<std::vector<NoteDbRow>> list_rows(const sql::Connection& conn, std::int64_t table_id) {
  return list_live<NoteDbRow>(conn, kRows, table_id);
}

// A given data text replaces the stored one whole; it is not merged key by key, so the caller must
// send the complete object.
CoreResult<void> update_row(const sql::Connection& conn, std::int64_t id, const RowPatch& patch, std::string_view ts) {
  return detail::write(conn, 
      "UPDATE note_db_rows SET data = COALESCE(?1, data), position = COALESCE(?2, position), "
      "updated_at = ?4 WHERE id = ?3",
      {patch.data, patch.position, id, ts});
}

// Data is blanked to '{}' rather than to an empty string, so the tombstone still holds a valid
// JSON object.
CoreResult<void> delete_row(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::write(conn, 
      "UPDATE note_db_rows SET deleted_at = ?2, updated_at = ?2, data = '{}' "
      "WHERE id = ?1 AND deleted_at IS NULL",
      {id, ts});
}

// Views

CoreResult<std::int64_t> add_view(const sql::Connection& conn, std::int64_t page_id, std::string_view name,
                                  std::string_view view_type, std::string_view config) {
  // As with tables, the flags visible and is_default are not set here and take the schema's
  // defaults.
  return insert(conn, kViews, page_id,
                "INSERT INTO note_db_views (uuid, page_id, name, view_type, config, position) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {trim_ws(name), view_type, config});
}

CoreResult<NoteDbView> get_view(const sql::Connection& conn, std::int64_t id) {
  return get_where<NoteDbView>(conn, kViews, "id", id);
}

CoreResult<NoteDbView> get_view_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return get_where<NoteDbView>(conn, kViews, "uuid", uuid);
}

CoreResult<std::vector<NoteDbView>> list_views(const sql::Connection& conn, std::int64_t page_id) {
  return list_live<NoteDbView>(conn, kViews, page_id);
}

CoreResult<void> update_view(const sql::Connection& conn, std::int64_t id, const ViewPatch& patch,
                             std::string_view ts) {
  // Touches only the view with this id: setting is_default leaves the flag on the page's other
  // views as it was.
  return detail::write(conn, 
      "UPDATE note_db_views SET name = COALESCE(?1, name), view_type = COALESCE(?2, view_type), "
      "config = COALESCE(?3, config), visible = COALESCE(?4, visible), is_default = COALESCE(?5, is_default), "
      "position = COALESCE(?6, position), updated_at = ?8 WHERE id = ?7",
      {trimmed(patch.name), patch.view_type, patch.config, patch.visible, patch.is_default, patch.position, id, ts});
}

// The view's type, flags and position survive on the tombstone; only the name and config are
// blanked.
CoreResult<void> delete_view(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::write(conn, 
      "UPDATE note_db_views SET deleted_at = ?2, updated_at = ?2, name = '', "
      "config = '{}' WHERE id = ?1 AND deleted_at IS NULL",
      {id, ts});
}

}  // namespace calyra_core::models::note_db
