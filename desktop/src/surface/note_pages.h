// The note page commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kNotePageRows[] = {
    sync_row<kNotInThisBuild>("list_note_pages"),
    sync_row<kNotInThisBuild>("add_note_page", opt_str("parentUuid"), str("title"), str("kind"), opt_str("uuid")),
    sync_row<kNotInThisBuild>("set_note_page_title", str("uuid"), str("title")),
    sync_row<kNotInThisBuild>("set_note_page_icon", str("uuid"), opt_str("icon")),
    sync_row<kNotInThisBuild>("set_note_page_favorite", str("uuid"), boolean("favorite")),
    sync_row<kNotInThisBuild>("set_note_page_position", str("uuid"), i64("position")),
    sync_row<kNotInThisBuild>("set_note_page_parent", str("uuid"), opt_str("parentUuid")),
    sync_row<kNotInThisBuild>("delete_note_page", str("uuid")),
};

}  // namespace app_lib::surface
