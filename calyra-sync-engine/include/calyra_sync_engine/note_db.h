// Appliers of pulled note-database operations: "note_db_table",
// "note_db_field", "note_db_row" and "note_db_view". Tables and views hang
// from a note page, fields and rows from a table; nothing is ever moved.
//
// Each applier takes the connection, the entity uuid, the operation name,
// the optional field and JSON value text, and the operation's timestamp; it
// returns success (no-ops included) or an EngineError. Updates: "settings"
// for tables, fields and views, "data" for rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/sql_conn.h"

namespace calyra_sync_engine::note_db {

calyra_core::EngineResult<void> apply_note_db_table(calyra_core::SqlConn& conn, std::string_view uuid,
                                                    std::string_view op, std::optional<std::string_view> field,
                                                    std::optional<std::string_view> value, std::string_view ts);
calyra_core::EngineResult<void> apply_note_db_field(calyra_core::SqlConn& conn, std::string_view uuid,
                                                    std::string_view op, std::optional<std::string_view> field,
                                                    std::optional<std::string_view> value, std::string_view ts);
calyra_core::EngineResult<void> apply_note_db_row(calyra_core::SqlConn& conn, std::string_view uuid,
                                                  std::string_view op, std::optional<std::string_view> field,
                                                  std::optional<std::string_view> value, std::string_view ts);
calyra_core::EngineResult<void> apply_note_db_view(calyra_core::SqlConn& conn, std::string_view uuid,
                                                   std::string_view op, std::optional<std::string_view> field,
                                                   std::optional<std::string_view> value, std::string_view ts);

// Tombstones, with `ts`, the live fields, rows, views and tables of the page
// `page_id` and of every page below it (tombstoned pages and tables
// included in the walk), blanking their names, configurations and cells.
calyra_core::EngineResult<void> note_db_page_cascade(calyra_core::SqlConn& conn, std::int64_t page_id,
                                                     std::string_view ts);

}  // namespace calyra_sync_engine::note_db
