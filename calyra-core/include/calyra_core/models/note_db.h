// Note databases: the tables and views of a note page of kind 'database',
// and the fields and rows of each table.
//
// A strict two-level tree: tables and views belong to a page, fields and
// rows to a table, and none ever moves. Field and view `config` and row
// `data` are JSON texts the interface owns; they are stored and returned byte
// for byte, never parsed. Names are stored trimmed. New items go 1000 past
// their last live sibling; tables and views of a page are two separate
// sibling groups, and so are fields and rows of a table.
//
// Updates take a patch: an absent member keeps its column. Updates and
// deletes match by id alone and succeed when nothing matches; a delete marks
// only live items and blanks their payload, so a tombstone carries no
// content.
//
// Nothing here writes to the operation log: the caller records each change.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::note_db {

// One row of `note_db_tables`.
struct NoteDbTable {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t page_id = 0;
  std::string name;
  bool visible = true;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static NoteDbTable from_row(const sql::Row& row);
  bool operator==(const NoteDbTable&) const = default;
};

// One row of `note_db_fields`; its uuid keys its cells in every row's data.
struct NoteDbField {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t table_id = 0;
  std::string name;
  std::string field_type;
  std::string config;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static NoteDbField from_row(const sql::Row& row);
  bool operator==(const NoteDbField&) const = default;
};

// One row of `note_db_rows`: all its cells in one JSON object.
struct NoteDbRow {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t table_id = 0;
  std::string data;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static NoteDbRow from_row(const sql::Row& row);
  bool operator==(const NoteDbRow&) const = default;
};

// One row of `note_db_views`.
struct NoteDbView {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t page_id = 0;
  std::string name;
  std::string view_type;
  std::string config;
  bool visible = true;
  bool is_default = false;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static NoteDbView from_row(const sql::Row& row);
  bool operator==(const NoteDbView&) const = default;
};

// Updates: a member left out keeps its column.
struct TablePatch {
  std::optional<std::string_view> name = std::nullopt;
  std::optional<bool> visible = std::nullopt;
  std::optional<std::int64_t> position = std::nullopt;
};

struct FieldPatch {
  std::optional<std::string_view> name = std::nullopt;
  std::optional<std::string_view> field_type = std::nullopt;
  std::optional<std::string_view> config = std::nullopt;
  std::optional<std::int64_t> position = std::nullopt;
};

struct RowPatch {
  std::optional<std::string_view> data = std::nullopt;
  std::optional<std::int64_t> position = std::nullopt;
};

struct ViewPatch {
  std::optional<std::string_view> name = std::nullopt;
  std::optional<std::string_view> view_type = std::nullopt;
  std::optional<std::string_view> config = std::nullopt;
  std::optional<bool> visible = std::nullopt;
  std::optional<bool> is_default = std::nullopt;
  std::optional<std::int64_t> position = std::nullopt;
};

// Tables of a database page.
CoreResult<std::int64_t> add_table(const sql::Connection& conn, std::int64_t page_id, std::string_view name);
CoreResult<NoteDbTable> get_table(const sql::Connection& conn, std::int64_t id);
CoreResult<NoteDbTable> get_table_by_uuid(const sql::Connection& conn, std::string_view uuid);
CoreResult<std::vector<NoteDbTable>> list_tables(const sql::Connection& conn, std::int64_t page_id);
CoreResult<void> update_table(const sql::Connection& conn, std::int64_t id, const TablePatch& patch,
                              std::string_view ts);
// Marks the table's live fields (name and config blanked), its live rows
// (data blanked) and the table (name blanked) in one transaction; the page's
// views stay.
CoreResult<void> delete_table(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Fields (columns) of a table.
CoreResult<std::int64_t> add_field(const sql::Connection& conn, std::int64_t table_id, std::string_view name,
                                   std::string_view field_type, std::string_view config);
CoreResult<NoteDbField> get_field(const sql::Connection& conn, std::int64_t id);
CoreResult<NoteDbField> get_field_by_uuid(const sql::Connection& conn, std::string_view uuid);
CoreResult<std::vector<NoteDbField>> list_fields(const sql::Connection& conn, std::int64_t table_id);
CoreResult<void> update_field(const sql::Connection& conn, std::int64_t id, const FieldPatch& patch,
                              std::string_view ts);
// Blanks name and config; the rows keep their cells for the field.
CoreResult<void> delete_field(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Rows of a table.
CoreResult<std::int64_t> add_row(const sql::Connection& conn, std::int64_t table_id, std::string_view data);
CoreResult<NoteDbRow> get_row(const sql::Connection& conn, std::int64_t id);
CoreResult<NoteDbRow> get_row_by_uuid(const sql::Connection& conn, std::string_view uuid);
CoreResult<std::vector<NoteDbRow>> list_rows(const sql::Connection& conn, std::int64_t table_id);
CoreResult<void> update_row(const sql::Connection& conn, std::int64_t id, const RowPatch& patch, std::string_view ts);
// Blanks data.
CoreResult<void> delete_row(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Views of a database page.
CoreResult<std::int64_t> add_view(const sql::Connection& conn, std::int64_t page_id, std::string_view name,
                                  std::string_view view_type, std::string_view config);
CoreResult<NoteDbView> get_view(const sql::Connection& conn, std::int64_t id);
CoreResult<NoteDbView> get_view_by_uuid(const sql::Connection& conn, std::string_view uuid);
CoreResult<std::vector<NoteDbView>> list_views(const sql::Connection& conn, std::int64_t page_id);
CoreResult<void> update_view(const sql::Connection& conn, std::int64_t id, const ViewPatch& patch, std::string_view ts);
// Blanks name and config.
CoreResult<void> delete_view(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::note_db
