// The appliers of pulled "reading_list" and "saved_page" operations: the
// reading list folders and the metadata of the pages saved into them (the
// page archive travels separately; content_status tells where it stands).
//
// Reading list: create with name ("Untitled") and position (after the live
// lists); update name, position; delete tombstones the list's live pages,
// then the list, blanking names, urls, titles, excerpts and icons.
//
// Saved page: create under reading_list_uuid (a live or deleted list, whose
// delete then tombstones the page as it did the others; none
// writes nothing), keeping the creator's created_at; update title, excerpt,
// favicon, archived_at, completed_at, complete, completed, content_status,
// content_size_bytes, reading_list_uuid. The url is fixed at create.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::reading {

EngineResult<void> apply_reading_list(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts);

EngineResult<void> apply_saved_page(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts);

}  // namespace calyra_sync_engine::reading
