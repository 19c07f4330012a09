// The note database commands: tables, fields, rows and views.
#pragma once

#include "app_lib/commands/note_databases.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Binds list, add, update and delete for each of tables, fields, rows and views, as synchronous
// rows. Tables and views are listed and added under a pageUuid, fields and rows under a tableUuid,
// while updates and deletes address the item by its own uuid. In the updates only that uuid is a
// required key; the remaining ones use optional readers, so their bodies must take optional values
// in the same order. The config and data keys are read as strings, so this layer does not look
// inside them. Position can be given on update but is not a key of the add commands.
inline constexpr CommandRow kNoteDatabaseRows[] = {
    sync_row<&commands::list_note_db_tables>("list_note_db_tables", str("pageUuid")),
    sync_row<&commands::add_note_db_table>("add_note_db_table", str("pageUuid"), str("name")),
    sync_row<&commands::update_note_db_table>("update_note_db_table", str("uuid"), opt_str("name"), opt_bool("visible"), opt_i64("position")),
    sync_row<&commands::delete_note_db_table>("delete_note_db_table", str("uuid")),
    sync_row<&commands::list_note_db_fields>("list_note_db_fields", str("tableUuid")),
    sync_row<&commands::add_note_db_field>("add_note_db_field", str("tableUuid"), str("name"), str("fieldType"), str("config")),
    sync_row<&commands::update_note_db_field>("update_note_db_field", str("uuid"), opt_str("name"), opt_str("fieldType"), opt_str("config"),
                 opt_i64("position")),
    sync_row<&commands::delete_note_db_field>("delete_note_db_field", str("uuid")),
    sync_row<&commands::list_note_db_rows>("list_note_db_rows", str("tableUuid")),
    sync_row<&commands::add_note_db_row>("add_note_db_row", str("tableUuid"), str("data")),
    sync_row<&commands::update_note_db_row>("update_note_db_row", str("uuid"), opt_str("data"), opt_i64("position")),
    sync_row<&commands::delete_note_db_row>("delete_note_db_row", str("uuid")),
    sync_row<&commands::list_note_db_views>("list_note_db_views", str("pageUuid")),
    sync_row<&commands::add_note_db_view>("add_note_db_view", str("pageUuid"), str("name"), str("viewType"), str("config")),
    sync_row<&commands::update_note_db_view>("update_note_db_view", str("uuid"), opt_str("name"), opt_str("viewType"), opt_str("config"),
                 opt_bool("visible"), opt_bool("isDefault"), opt_i64("position")),
    sync_row<&commands::delete_note_db_view>("delete_note_db_view", str("uuid")),
};

}  // namespace app_lib::surface
