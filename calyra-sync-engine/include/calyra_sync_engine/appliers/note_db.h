// The appliers of pulled note-database operations: "note_db_table",
// "note_db_field", "note_db_row" and "note_db_view". A note database is a
// note page of kind 'database'; its tables and views hang from the page,
// fields and rows from a table, and nothing is ever moved to another parent.
//
// Creates need a live parent (page_uuid or table_uuid) and store the value's
// keys with their defaults; positions default to 0. Updates: "settings" for
// tables, fields and views (only the keys present change), "data" for rows
// (a string replaces the cells whole; an object carries "data" and/or
// "position"). A table delete takes its fields and rows along; a page
// delete takes all four (note_db_page_cascade).
#pragma once

#include <cstdint>
#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::note_db {

EngineResult<void> apply_note_db_table(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts);
EngineResult<void> apply_note_db_field(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts);
EngineResult<void> apply_note_db_row(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                     OptText value, std::string_view ts);
EngineResult<void> apply_note_db_view(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts);

// Tombstones, with `ts`, the live fields, rows, views and tables of the page
// `page_id` and of every page below it (the walk passes tombstoned pages and
// tables too), blanking their names, configurations and cells.
EngineResult<void> note_db_page_cascade(SqlConn& conn, std::int64_t page_id, std::string_view ts);

}  // namespace calyra_sync_engine::note_db
