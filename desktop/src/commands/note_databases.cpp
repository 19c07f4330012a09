/*
 * Commands for the tables, fields, rows and views of databases in notes, forwarded through
 * run_local to the local functions of the same names. Tables and views are listed and added under
 * a page uuid, fields and rows under a table uuid, while updates and deletions name the item by
 * its own uuid. Adding answers with a string, changing and deleting with an empty success value.
 * No argument is checked or filled in here, so rules about their content belong to the functions
 * called.
 */
#include "app_lib/commands/note_databases.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<std::vector<NoteDbTableDto>> list_note_db_tables(AppState& state, std::string page_uuid) {
  return run_local(state, local::list_note_db_tables, std::move(page_uuid));
}

CommandResult<std::string> add_note_db_table(AppState& state, std::string page_uuid, std::string name) {
  return run_local(state, local::add_note_db_table, std::move(page_uuid), std::move(name));
}

// Empty optionals are passed on as they are, so the local function can tell an argument left out
// from one given as false, 0 or an empty string.
CommandResult<std::monostate> update_note_db_table(AppState& state, std::string uuid, std::optional<std::string> name,
                                                   std::optional<bool> visible, std::optional<std::int64_t> position) {
  return run_local(state, local::update_note_db_table, std::move(uuid), std::move(name), std::move(visible),
                   std::move(position));
}

CommandResult<std::monostate> delete_note_db_table(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_db_table, std::move(uuid));
}

CommandResult<std::vector<NoteDbFieldDto>> list_note_db_fields(AppState& state, std::string table_uuid) {
  return run_local(state, local::list_note_db_fields, std::move(table_uuid));
}

// Name, type and config are neighbouring strings; their order has to match the local function,
// since a swap would still compile.
CommandResult<std::string> add_note_db_field(AppState& state, std::string table_uuid, std::string name,
                                             std::string field_type, std::string config) {
  return run_local(state, local::add_note_db_field, std::move(table_uuid), std::move(name), std::move(field_type),
                   std::move(config));
}

// Same order as in add_note_db_field, but with the field's own uuid in place of the table's and
// each value optional, so that one can be sent without the others.
CommandResult<std::monostate> update_note_db_field(AppState& state, std::string uuid, std::optional<std::string> name,
                                                   std::optional<std::string> field_type,
                                                   std::optional<std::string> config,
                                                   std::optional<std::int64_t> position) {
  return run_local(state, local::update_note_db_field, std::move(uuid), std::move(name), std::move(field_type),
                   std::move(config), std::move(position));
}

CommandResult<std::monostate> delete_note_db_field(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_db_field, std::move(uuid));
}

CommandResult<std::vector<NoteDbRowDto>> list_note_db_rows(AppState& state, std::string table_uuid) {
  return run_local(state, local::list_note_db_rows, std::move(table_uuid));
}

// The row's content travels as one string that is not parsed here, and no position is given,
// unlike in update_note_db_row.
CommandResult<std::string> add_note_db_row(AppState& state, std::string table_uuid, std::string data) {
  return run_local(state, local::add_note_db_row, std::move(table_uuid), std::move(data));
}

CommandResult<std::monostate> update_note_db_row(AppState& state, std::string uuid, std::optional<std::string> data,
                                                 std::optional<std::int64_t> position) {
  return run_local(state, local::update_note_db_row, std::move(uuid), std::move(data), std::move(position));
}

CommandResult<std::monostate> delete_note_db_row(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_db_row, std::move(uuid));
}

// Asks by page, not by table as the field and row lists do; passing a table uuid would compile, as
// both are strings.
CommandResult<std::vector<NoteDbViewDto>> list_note_db_views(AppState& state, std::string page_uuid) {
  return run_local(state, local::list_note_db_views, std::move(page_uuid));
}

CommandResult<std::string> add_note_db_view(AppState& state, std::string page_uuid, std::string name,
                                            std::string view_type, std::string config) {
  return run_local(state, local::add_note_db_view, std::move(page_uuid), std::move(name), std::move(view_type),
                   std::move(config));
}

// The two flags are both optional booleans side by side, visible before is_default, so a swapped
// pair would go unnoticed by the compiler. Neither is known to add_note_db_view, which means they
// can be set only by this later call.
CommandResult<std::monostate> update_note_db_view(AppState& state, std::string uuid, std::optional<std::string> name,
                                                  std::optional<std::string> view_type,
                                                  std::optional<std::string> config, std::optional<bool> visible,
                                                  std::optional<bool> is_default,
                                                  std::optional<std::int64_t> position) {
  return run_local(state, local::update_note_db_view, std::move(uuid), std::move(name), std::move(view_type),
                   std::move(config), std::move(visible), std::move(is_default), std::move(position));
}

CommandResult<std::monostate> delete_note_db_view(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_db_view, std::move(uuid));
}

}  // namespace app_lib::commands
