// The note tag, page tag and entity tag commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kTagRows[] = {
    sync_row<kNotInThisBuild>("list_note_tags"),
    sync_row<kNotInThisBuild>("add_note_tag", str("name"), opt_str("color")),
    sync_row<kNotInThisBuild>("update_note_tag", str("uuid"), str("name"), opt_str("color")),
    sync_row<kNotInThisBuild>("delete_note_tag", str("uuid")),
    sync_row<kNotInThisBuild>("list_note_page_tags"),
    sync_row<kNotInThisBuild>("add_note_page_tag", str("pageUuid"), str("tagUuid")),
    sync_row<kNotInThisBuild>("remove_note_page_tag", str("pageUuid"), str("tagUuid")),
    sync_row<kNotInThisBuild>("list_entity_tags"),
    sync_row<kNotInThisBuild>("add_entity_tag", str("entityKind"), str("entityUuid"), str("tagUuid")),
    sync_row<kNotInThisBuild>("remove_entity_tag", str("entityKind"), str("entityUuid"), str("tagUuid")),
};

}  // namespace app_lib::surface
