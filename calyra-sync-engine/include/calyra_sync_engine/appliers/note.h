// Appliers of pulled note operations: "note_tag" (the tag registry of the
// whole suite), "note_page" (the page tree), "note_block" (a page's editor
// blocks), "note_page_tag" and "note_attachment" (immutable rows, only
// created and deleted).
//
// Each applier takes the connection, the entity uuid, the operation name,
// the optional field and JSON value text, and the operation's timestamp; it
// returns success (no-ops included) or an EngineError.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::note {

// update: name (a string, or an object with "name" and perhaps "color"),
// color, position. delete: the tag's live page and entity links, then the tag.
EngineResult<void> apply_note_tag(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                  OptText value, std::string_view ts);

// update: title, icon, favorite, position, parent_uuid (a move; under a
// tombstoned parent the page moves and the parent's delete then tombstones
// it with its subtree, at the parent's deletion time; a move under the
// page's own descendant is stored as told).
// delete: note_page_delete_by_uuid.
EngineResult<void> apply_note_page(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                   OptText value, std::string_view ts);

// update: content (a string, or an object with content, plain_text,
// block_type, position), plain_text, block_type, position.
EngineResult<void> apply_note_block(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts);

// create converges on (page, tag): one live link, the smallest uuid. Updates
// change nothing.
EngineResult<void> apply_note_page_tag(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts);

// create carries the bytes as canonical base64 in "data_base64"; a delete
// keeps the metadata and drops the bytes. Updates change nothing.
EngineResult<void> apply_note_attachment(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                         OptText value, std::string_view ts);

// Tombstones, with `ts`, the page `uuid` (live or tombstoned) and every page
// below it, with their blocks, attachments (bytes dropped), page tags and
// note-database parts. An unknown uuid changes nothing.
EngineResult<void> note_page_delete_by_uuid(SqlConn& conn, std::string_view uuid, std::string_view ts);

}  // namespace calyra_sync_engine::note
