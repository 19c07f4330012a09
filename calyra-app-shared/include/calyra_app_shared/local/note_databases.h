// The local commands of note databases: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// Declares the commands for databases inside note pages and the four records they answer. Tables
// and views belong to a page, fields and rows to a table, and a row's values sit in one JSON text
// keyed by field uuid. A caller lists a page's tables and views, then uses a table's uuid to list
// its fields and rows, and needs the fields to make sense of the rows. Everything is named by
// uuid; local ids and deletion times are not part of the records.
struct NoteDbTableDto {
  std::string uuid;
  std::string page_uuid;
  std::string name;
  bool visible = true;
  std::int64_t position = 0;
  std::string updated_at;

  // Compares updated_at too, so two readings of a table differ once that time has changed, even if
  // the name and position are the same.
  bool operator==(const NoteDbTableDto&) const = default;

  // Has to stay below the data members: an initializer inside the class sees only the members
  // declared above it.
  static constexpr auto kJsonFields = std::tuple{
      json_field("uuid", &NoteDbTableDto::uuid),         json_field("pageUuid", &NoteDbTableDto::page_uuid),
      json_field("name", &NoteDbTableDto::name),         json_field("visible", &NoteDbTableDto::visible),
      json_field("position", &NoteDbTableDto::position), json_field("updatedAt", &NoteDbTableDto::updated_at)};
};

// A column of a table. Its uuid, not its name, is the key under which rows hold their values.
struct NoteDbFieldDto {
  std::string uuid;
  std::string table_uuid;
  std::string name;
  std::string field_type;
  // Travels as a string inside the JSON record, so the receiver parses it in a second step.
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

// A row holds its values in a single text, not in a record per cell, so it can be read only beside
// the fields of its table.
struct NoteDbRowDto {
  std::string uuid;
  std::string table_uuid;
  // With a field of uuid "f1" named "Price", a row may hold {"f1": 5}; renaming the field to
  // "Cost" leaves that key valid.
  std::string data;  // JSON text keyed by field uuid, unparsed
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteDbRowDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("uuid", &NoteDbRowDto::uuid), json_field("tableUuid", &NoteDbRowDto::table_uuid),
                 json_field("data", &NoteDbRowDto::data), json_field("position", &NoteDbRowDto::position),
                 json_field("updatedAt", &NoteDbRowDto::updated_at)};
};

// Belongs to the page, like a table, and has no member naming a table.
struct NoteDbViewDto {
  std::string uuid;
  std::string page_uuid;
  std::string name;
  std::string view_type;
  std::string config;  // JSON text, unparsed
  bool visible = true;
  // A flag on this view alone; the record does not show whether another view of the page has it as
  // well.
  bool is_default = false;
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteDbViewDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{json_field("uuid", &NoteDbViewDto::uuid),
                                                 json_field("pageUuid", &NoteDbViewDto::page_uuid),
                                                 json_field("name", &NoteDbViewDto::name),
                                                 json_field("viewType", &NoteDbViewDto::view_type),
                                                 json_field("config", &NoteDbViewDto::config),
                                                 json_field("visible", &NoteDbViewDto::visible),
                                                 json_field("isDefault", &NoteDbViewDto::is_default),
                                                 json_field("position", &NoteDbViewDto::position),
                                                 json_field("updatedAt", &NoteDbViewDto::updated_at)};
};

Answer<std::vector<NoteDbTableDto>> list_note_db_tables(const calyra_core::sql::Connection& db, std::string page_uuid);
Answer<std::string> add_note_db_table(const calyra_core::sql::Connection& db, std::string page_uuid, std::string name);
// The optionals keep "not sent" apart from real values such as false, 0 or an empty name, so test
// for presence, not for truth. There is no page parameter: a table cannot be moved to another page
// here.
Answer<std::monostate> update_note_db_table(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::optional<std::string> name, std::optional<bool> visible,
                                            std::optional<std::int64_t> position);
Answer<std::monostate> delete_note_db_table(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::vector<NoteDbFieldDto>> list_note_db_fields(const calyra_core::sql::Connection& db, std::string table_uuid);
Answer<std::string> add_note_db_field(const calyra_core::sql::Connection& db, std::string table_uuid, std::string name,
                                      std::string field_type, std::string config);
// Has no parameter for a new uuid or table, so the keys in existing rows keep their meaning
// through a change of name or type.
Answer<std::monostate> update_note_db_field(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::optional<std::string> name, std::optional<std::string> field_type,
                                            std::optional<std::string> config, std::optional<std::int64_t> position);
Answer<std::monostate> delete_note_db_field(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::vector<NoteDbRowDto>> list_note_db_rows(const calyra_core::sql::Connection& db, std::string table_uuid);
// Takes the whole data text and no position, unlike update_note_db_row, which can take one.
Answer<std::string> add_note_db_row(const calyra_core::sql::Connection& db, std::string table_uuid, std::string data);
// There is no parameter for a single field: a caller changing one value sends a data text, not a
// key and a value.
Answer<std::monostate> update_note_db_row(const calyra_core::sql::Connection& db, std::string uuid,
                                          std::optional<std::string> data, std::optional<std::int64_t> position);
Answer<std::monostate> delete_note_db_row(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::vector<NoteDbViewDto>> list_note_db_views(const calyra_core::sql::Connection& db, std::string page_uuid);
Answer<std::string> add_note_db_view(const calyra_core::sql::Connection& db, std::string page_uuid, std::string name,
                                     std::string view_type, std::string config);
// visible and is_default are separate optionals, so either can be sent as false without mentioning
// the other.
Answer<std::monostate> update_note_db_view(const calyra_core::sql::Connection& db, std::string uuid,
                                           std::optional<std::string> name, std::optional<std::string> view_type,
                                           std::optional<std::string> config, std::optional<bool> visible,
                                           std::optional<bool> is_default, std::optional<std::int64_t> position);
Answer<std::monostate> delete_note_db_view(const calyra_core::sql::Connection& db, std::string uuid);

}  // namespace calyra_app_shared::local
