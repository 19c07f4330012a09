// Appliers of pulled "reading_list" and "saved_page" operations: the reading
// list folders and the metadata of the pages saved into them.
//
// Each takes the connection, the entity uuid, the operation name, the
// optional field and JSON value text, and the operation's timestamp; it
// returns success (no-ops included) or an EngineError.
#pragma once

#include <optional>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/sql_conn.h"

namespace calyra_sync_engine::reading {

// create: name ("Untitled"), position (after the live lists).
// update: name, position.  delete: the list's live pages, then the list.
calyra_core::EngineResult<void> apply_reading_list(calyra_core::SqlConn& conn, std::string_view uuid,
                                                   std::string_view op, std::optional<std::string_view> field,
                                                   std::optional<std::string_view> value, std::string_view ts);

// create under reading_list_uuid (a live or deleted list); update: title,
// excerpt, favicon, archived_at, completed_at, complete, completed,
// content_status, content_size_bytes, reading_list_uuid. The url is fixed.
calyra_core::EngineResult<void> apply_saved_page(calyra_core::SqlConn& conn, std::string_view uuid,
                                                 std::string_view op, std::optional<std::string_view> field,
                                                 std::optional<std::string_view> value, std::string_view ts);

}  // namespace calyra_sync_engine::reading
