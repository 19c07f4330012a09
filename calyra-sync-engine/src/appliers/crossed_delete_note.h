// Note pages in the settling of a move that crossed a container's delete
// (crossed_delete.h): a page moved to another parent, or to the top level,
// before another device deleted its old parent page.
//
// A page's delete reaches its subtree's blocks, attachments, tag links and
// note databases (tables with their fields and rows, views), and blanks
// their texts. Everything it blanks is written by a create or an update
// the history holds (an attachment's bytes by its create, as base64), so a
// revived page comes back whole.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::crossed_delete::note_pages {

// The rows a page's delete tombstones at ?1 or ?2, for the reaching walk.
#define NOTE_PAGE_SEEDS                                                                                          \
  "SELECT uuid FROM note_pages WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM note_blocks WHERE deleted_at " \
  "IN (?1, ?2) UNION SELECT uuid FROM note_attachments WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM "      \
  "note_page_tags WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM note_db_tables WHERE deleted_at IN (?1, "    \
  "?2) UNION SELECT uuid FROM note_db_fields WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM note_db_rows "    \
  "WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM note_db_views WHERE deleted_at IN (?1, ?2)"

// Their present containers: a page's parent, the page of a block,
// attachment, tag link, table or view, a link's tag, the table of a field
// or row.
#define NOTE_PAGE_PARENT(child, column, parent)                                                                  \
  " UNION SELECT p.uuid FROM named n JOIN " child " c ON c.uuid = n.uuid JOIN " parent " p ON p.id = c." column
#define NOTE_PAGE_PARENTS                                                                                        \
  NOTE_PAGE_PARENT("note_pages", "parent_id", "note_pages")                                                      \
  NOTE_PAGE_PARENT("note_blocks", "page_id", "note_pages")                                                       \
  NOTE_PAGE_PARENT("note_attachments", "page_id", "note_pages")                                                  \
  NOTE_PAGE_PARENT("note_page_tags", "page_id", "note_pages")                                                    \
  NOTE_PAGE_PARENT("note_page_tags", "tag_id", "note_tags")                                                      \
  NOTE_PAGE_PARENT("note_db_tables", "page_id", "note_pages")                                                    \
  NOTE_PAGE_PARENT("note_db_views", "page_id", "note_pages")                                                     \
  NOTE_PAGE_PARENT("note_db_fields", "table_id", "note_db_tables")                                               \
  NOTE_PAGE_PARENT("note_db_rows", "table_id", "note_db_tables")

// The entity types whose deletes are applied again, containers first at
// one time (a tag's delete reaches its page links too).
inline constexpr std::string_view kDeletedTypes =
    R"(["note_tag", "note_page", "note_db_table", "note_block", "note_attachment", "note_page_tag", )"
    R"("note_db_field", "note_db_row", "note_db_view"])";

// The applier of each of those types.
Applier applier(std::string_view entity);

// The rows a page's delete tombstoned at `ts`, live again: their blanked
// texts and bytes back from their latest write, their update time that of
// their latest write; attachments whose create found their page deleted
// are stored now; and the tag links of the live pages settled per key.
EngineResult<void> revive(SqlConn& conn, std::string_view ts);

}  // namespace calyra_sync_engine::crossed_delete::note_pages
