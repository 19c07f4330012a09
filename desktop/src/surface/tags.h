// The note tag, page tag and entity tag commands.
#pragma once

#include "app_lib/commands/tags.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Maps the tag command names to their functions and payload keys. Adding and removing a link take
// the same keys, a pair for note pages and a triple with entityKind for other entities, so a link
// is named by its two ends. Color is the one optional key; missing and null both read as none.
inline constexpr CommandRow kTagRows[] = {
    sync_row<&commands::list_note_tags>("list_note_tags"),
    sync_row<&commands::add_note_tag>("add_note_tag", str("name"), opt_str("color")),
    sync_row<&commands::update_note_tag>("update_note_tag", str("uuid"), str("name"), opt_str("color")),
    sync_row<&commands::delete_note_tag>("delete_note_tag", str("uuid")),
    sync_row<&commands::list_note_page_tags>("list_note_page_tags"),
    sync_row<&commands::add_note_page_tag>("add_note_page_tag", str("pageUuid"), str("tagUuid")),
    sync_row<&commands::remove_note_page_tag>("remove_note_page_tag", str("pageUuid"), str("tagUuid")),
    sync_row<&commands::list_entity_tags>("list_entity_tags"),
    sync_row<&commands::add_entity_tag>("add_entity_tag", str("entityKind"), str("entityUuid"), str("tagUuid")),
    sync_row<&commands::remove_entity_tag>("remove_entity_tag", str("entityKind"), str("entityUuid"), str("tagUuid")),
};

}  // namespace app_lib::surface
