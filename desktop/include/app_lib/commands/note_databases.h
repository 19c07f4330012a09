// The note database commands: the tables and views of a page and the
// fields and rows of a table.
//
// Every object is named by uuid, resolved through its table's by-uuid read
// (deleted rows included); a uuid of no row answers "sqlite: Query returned
// no rows" before anything is written. Any page, folder or database page,
// deleted or not, may own tables and views.
//
// A row's `data` and the `config` of fields and views are JSON texts that
// arrive and leave as JSON strings and are never parsed: any text is stored
// and answered byte for byte.
//
//   add_…      the new object after the owner's last live one (position 1000
//              past it); answers its uuid, read back by id
//   list_…     the owner's live objects by position, then uuid; the owner's
//              uuid in every record is the argument as sent, so a deleted
//              table lists no fields and no rows (they went with it)
//   update_…   partial: an argument left out keeps its column (the update
//              time still moves and the change is still recorded)
//   delete_…   a table takes its fields and rows with it, not the views
//
// A vault hook's refusal answers its text; the mutation's transaction has
// undone the write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/note_databases.h"

namespace app_lib::commands {

using calyra_app_shared::local::NoteDbTableDto;
using calyra_app_shared::local::NoteDbFieldDto;
using calyra_app_shared::local::NoteDbRowDto;
using calyra_app_shared::local::NoteDbViewDto;

CommandResult<std::vector<NoteDbTableDto>> list_note_db_tables(AppState& state, std::string page_uuid);
CommandResult<std::string> add_note_db_table(AppState& state, std::string page_uuid, std::string name);
CommandResult<std::monostate> update_note_db_table(AppState& state, std::string uuid, std::optional<std::string> name,
                                                   std::optional<bool> visible, std::optional<std::int64_t> position);
CommandResult<std::monostate> delete_note_db_table(AppState& state, std::string uuid);

CommandResult<std::vector<NoteDbFieldDto>> list_note_db_fields(AppState& state, std::string table_uuid);
CommandResult<std::string> add_note_db_field(AppState& state, std::string table_uuid, std::string name,
                                             std::string field_type, std::string config);
CommandResult<std::monostate> update_note_db_field(AppState& state, std::string uuid, std::optional<std::string> name,
                                                   std::optional<std::string> field_type,
                                                   std::optional<std::string> config,
                                                   std::optional<std::int64_t> position);
CommandResult<std::monostate> delete_note_db_field(AppState& state, std::string uuid);

CommandResult<std::vector<NoteDbRowDto>> list_note_db_rows(AppState& state, std::string table_uuid);
CommandResult<std::string> add_note_db_row(AppState& state, std::string table_uuid, std::string data);
CommandResult<std::monostate> update_note_db_row(AppState& state, std::string uuid, std::optional<std::string> data,
                                                 std::optional<std::int64_t> position);
CommandResult<std::monostate> delete_note_db_row(AppState& state, std::string uuid);

CommandResult<std::vector<NoteDbViewDto>> list_note_db_views(AppState& state, std::string page_uuid);
CommandResult<std::string> add_note_db_view(AppState& state, std::string page_uuid, std::string name,
                                            std::string view_type, std::string config);
CommandResult<std::monostate> update_note_db_view(AppState& state, std::string uuid, std::optional<std::string> name,
                                                  std::optional<std::string> view_type,
                                                  std::optional<std::string> config, std::optional<bool> visible,
                                                  std::optional<bool> is_default,
                                                  std::optional<std::int64_t> position);
CommandResult<std::monostate> delete_note_db_view(AppState& state, std::string uuid);

}  // namespace app_lib::commands
