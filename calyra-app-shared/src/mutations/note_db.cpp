/*
 * Keeps the tables, fields, rows and views of note databases in step with the sync log. For each
 * kind, one function turns a stored row into JSON, and both the create and the update value come
 * from it, so the two cannot drift apart. A create adds the uuid of the owning page or table to
 * that JSON. Updates go through update_item and deletes through delete_item, which bind the
 * connection and id to the model's functions and leave the timestamp to the shared record helpers.
 */
#include "calyra_app_shared/mutations/note_db.h"

#include "calyra_core/try.h"
#include "mutations/note_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace note_db = calyra_core::models::note_db;
using calyra_core::sql::Connection;
using nlohmann::json;

constexpr EntityType kTable = EntityType::NoteDbTable;
constexpr EntityType kField = EntityType::NoteDbField;
constexpr EntityType kRow = EntityType::NoteDbRow;
constexpr EntityType kView = EntityType::NoteDbView;

// Holds only what an update may send; the owning page is left out, and add_note_db_table puts it
// in for the create. A member added here reaches both operations.
json table_settings(const note_db::NoteDbTable& t) {
  return {{"name", t.name}, {"position", t.position}, {"visible", t.visible}};
}

// The settings of a field without its table, which add_note_db_field adds for the create.
json field_settings(const note_db::NoteDbField& f) {
  return {{"config", f.config}, {"field_type", f.field_type}, {"name", f.name}, {"position", f.position}};
}

// The position travels with the data, so an update of either one records both.
json row_data(const note_db::NoteDbRow& r) { return {{"data", r.data}, {"position", r.position}}; }

json view_settings(const note_db::NoteDbView& v) {
  return {{"config", v.config},       {"is_default", v.is_default}, {"name", v.name},
          {"position", v.position},   {"view_type", v.view_type},   {"visible", v.visible}};
}

// Writes through `update`, reads the row back with `get` and records one
// update of `field` with every member `value_of` takes from it.
template <class Update, class Get, class ValueOf>
MutationResult<void> update_item(const Connection& conn, EntityType type, std::int64_t id, std::string_view field,
                                 const ResealHook& hook, Update update, Get get, ValueOf value_of) {
  // `update` is passed on as it is and receives the timestamp, while `get` is wrapped because the
  // helper calls its reader without arguments.
  return record_field_update(
      conn, type, field, hook, update, [&] { return get(conn, id); }, value_of);
}

// Reads the row with `get` for its uuid (the model blanks it), deletes it
// with `remove` and records the delete.
template <class Get, class Remove>
MutationResult<void> delete_item(const Connection& conn, EntityType type, std::int64_t id, const ResealHook& hook,
                                 Get get, Remove remove) {
  // The helper supplies the timestamp that `remove` stores; the connection and id are bound here,
  // so the model functions can be passed in by name.
  return record_row_delete(
      conn, type, hook, [&] { return get(conn, id); }, [&](std::string_view ts) { return remove(conn, id, ts); });
}

}  // namespace

MutationResult<std::int64_t> add_note_db_table(const Connection& conn, std::int64_t page_id, std::string_view name,
                                               const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, note_db::add_table(conn, page_id, name));
    // The row is read back because the position and visibility are not arguments: the model sets
    // them, and the create must carry them.
    LET(row, note_db::get_table(conn, id));
    LET(page_uuid, refs::page_uuid(conn, page_id));
    json value = table_settings(row);
    // Added after the shared settings, since an update never changes the owning page.
    value["page_uuid"] = page_uuid;
    TRY(record_create_op(conn, kTable, row.uuid, std::move(value), hook));
    return id;
  });
}

MutationResult<std::int64_t> add_note_db_field(const Connection& conn, std::int64_t table_id, std::string_view name,
                                               std::string_view field_type, std::string_view config,
                                               const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, note_db::add_field(conn, table_id, name, field_type, config));
    LET(row, note_db::get_field(conn, id));
    // The log names the table by uuid; the row id given by the caller serves only for the lookup.
    LET(table_uuid, refs::table_uuid(conn, table_id));
    json value = field_settings(row);
    value["table_uuid"] = table_uuid;
    TRY(record_create_op(conn, kField, row.uuid, std::move(value), hook));
    return id;
  });
}

MutationResult<std::int64_t> add_note_db_row(const Connection& conn, std::int64_t table_id, std::string_view data,
                                             const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, note_db::add_row(conn, table_id, data));
    // Supplies the new row's uuid and position, neither of which the caller passes in.
    LET(row, note_db::get_row(conn, id));
    LET(table_uuid, refs::table_uuid(conn, table_id));
    json value = row_data(row);
    value["table_uuid"] = table_uuid;
    TRY(record_create_op(conn, kRow, row.uuid, std::move(value), hook));
    return id;
  });
}

MutationResult<std::int64_t> add_note_db_view(const Connection& conn, std::int64_t page_id, std::string_view name,
                                              std::string_view view_type, std::string_view config,
                                              const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, note_db::add_view(conn, page_id, name, view_type, config));
    LET(row, note_db::get_view(conn, id));
    LET(page_uuid, refs::page_uuid(conn, page_id));
    // Takes in is_default, position and visible as stored, none of which the caller can choose
    // when adding a view.
    json value = view_settings(row);
    value["page_uuid"] = page_uuid;
    TRY(record_create_op(conn, kView, row.uuid, std::move(value), hook));
    return id;
  });
}

MutationResult<void> update_note_db_table(const Connection& conn, std::int64_t id, const note_db::TablePatch& patch,
                                          const ResealHook& hook) {
  // The patch itself is not recorded. The row is read back after it is applied, so members the
  // patch leaves alone are sent too, with their stored values.
  return update_item(
      conn, kTable, id, "settings", hook,
      [&](std::string_view ts) { return note_db::update_table(conn, id, patch, ts); },
      note_db::get_table, table_settings);
}

MutationResult<void> update_note_db_field(const Connection& conn, std::int64_t id, const note_db::FieldPatch& patch,
                                          const ResealHook& hook) {
  // As with tables, "settings" stands for the whole set: config, type, name and position go out
  // together even if one of them changed.
  return update_item(
      conn, kField, id, "settings", hook,
      [&](std::string_view ts) { return note_db::update_field(conn, id, patch, ts); },
      note_db::get_field, field_settings);
}

MutationResult<void> update_note_db_row(const Connection& conn, std::int64_t id, const note_db::RowPatch& patch,
                                        const ResealHook& hook) {
  // Rows record under "data", not "settings"; the field name must fit the kind of item, as it is
  // what the log entry carries.
  return update_item(
      conn, kRow, id, "data", hook,
      [&](std::string_view ts) { return note_db::update_row(conn, id, patch, ts); }, note_db::get_row,
      row_data);
}

MutationResult<void> update_note_db_view(const Connection& conn, std::int64_t id, const note_db::ViewPatch& patch,
                                         const ResealHook& hook) {
  // All six view members are recorded at once, so a change to the name also sends the current
  // config and visibility.
  return update_item(
      conn, kView, id, "settings", hook, [&](std::string_view ts) { return note_db::update_view(conn, id, patch, ts); },
      note_db::get_view, view_settings);
}

MutationResult<void> delete_note_db_table(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  // One delete is recorded, for the table itself; no operations are recorded here for its fields
  // or rows.
  return delete_item(conn, kTable, id, hook, note_db::get_table, note_db::delete_table);
}

MutationResult<void> delete_note_db_field(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return delete_item(conn, kField, id, hook, note_db::get_field, note_db::delete_field);
}

MutationResult<void> delete_note_db_row(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return delete_item(conn, kRow, id, hook, note_db::get_row, note_db::delete_row);
}

MutationResult<void> delete_note_db_view(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return delete_item(conn, kView, id, hook, note_db::get_view, note_db::delete_view);
}

}  // namespace calyra_app_shared::mutations
