// Two lookups the vaults need around a member's identity: whether any live
// plaintext row still carries a uuid, and giving a row a new uuid when it
// leaves a vault. Neither records an operation or touches the blobs.
#pragma once

#include <string_view>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_sync_engine::vault {

// Whether a live row with `uuid` exists in any of the fourteen tables a vault
// member can live in (tasks, sections, lists, saved_pages, reading_lists,
// events, calendars, project_links, project_items, projects, note_page_tags,
// note_attachments, note_blocks, note_pages).
calyra_core::CoreResult<bool> live_row_exists(const calyra_core::sql::Connection& conn, std::string_view uuid);

// Renames the row of `entity_type` with `old_uuid` (live or not) to
// `new_uuid`; no other column changes. A type without a table renames
// nothing and succeeds.
calyra_core::CoreResult<void> rewrite_entity_uuid(const calyra_core::sql::Connection& conn,
                                                  std::string_view entity_type, std::string_view old_uuid,
                                                  std::string_view new_uuid);

}  // namespace calyra_sync_engine::vault
