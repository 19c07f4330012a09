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

namespace app_lib::commands {

struct NoteDbTableDto {
  std::string uuid;
  std::string page_uuid;
  std::string name;
  bool visible = true;
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteDbTableDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("uuid", &NoteDbTableDto::uuid),         json_field("pageUuid", &NoteDbTableDto::page_uuid),
      json_field("name", &NoteDbTableDto::name),         json_field("visible", &NoteDbTableDto::visible),
      json_field("position", &NoteDbTableDto::position), json_field("updatedAt", &NoteDbTableDto::updated_at)};
};

struct NoteDbFieldDto {
  std::string uuid;
  std::string table_uuid;
  std::string name;
  std::string field_type;
  std::string config;  // JSON text, unparsed
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteDbFieldDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("uuid", &NoteDbFieldDto::uuid),           json_field("tableUuid", &NoteDbFieldDto::table_uuid),
      json_field("name", &NoteDbFieldDto::name),           json_field("fieldType", &NoteDbFieldDto::field_type),
      json_field("config", &NoteDbFieldDto::config),       json_field("position", &NoteDbFieldDto::position),
      json_field("updatedAt", &NoteDbFieldDto::updated_at)};
};

struct NoteDbRowDto {
  std::string uuid;
  std::string table_uuid;
  std::string data;  // JSON text keyed by field uuid, unparsed
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteDbRowDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("uuid", &NoteDbRowDto::uuid), json_field("tableUuid", &NoteDbRowDto::table_uuid),
      json_field("data", &NoteDbRowDto::data), json_field("position", &NoteDbRowDto::position),
      json_field("updatedAt", &NoteDbRowDto::updated_at)};
};

struct NoteDbViewDto {
  std::string uuid;
  std::string page_uuid;
  std::string name;
  std::string view_type;
  std::string config;  // JSON text, unparsed
  bool visible = true;
  bool is_default = false;
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteDbViewDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("uuid", &NoteDbViewDto::uuid),           json_field("pageUuid", &NoteDbViewDto::page_uuid),
      json_field("name", &NoteDbViewDto::name),           json_field("viewType", &NoteDbViewDto::view_type),
      json_field("config", &NoteDbViewDto::config),       json_field("visible", &NoteDbViewDto::visible),
      json_field("isDefault", &NoteDbViewDto::is_default), json_field("position", &NoteDbViewDto::position),
      json_field("updatedAt", &NoteDbViewDto::updated_at)};
};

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
