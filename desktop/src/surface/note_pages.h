// The note page commands.
#pragma once

#include "app_lib/commands/note_pages.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Maps each note page command name to the function it runs and the payload keys it reads. Keys
// declared with opt_str may be missing or null and then read as none, so a page can be added
// without a parentUuid or uuid, and set_note_page_parent accepts a call that names no parent.
inline constexpr CommandRow kNotePageRows[] = {
    sync_row<&commands::list_note_pages>("list_note_pages"),
    sync_row<&commands::add_note_page>("add_note_page", opt_str("parentUuid"), str("title"), str("kind"), opt_str("uuid")),
    sync_row<&commands::set_note_page_title>("set_note_page_title", str("uuid"), str("title")),
    sync_row<&commands::set_note_page_icon>("set_note_page_icon", str("uuid"), opt_str("icon")),
    sync_row<&commands::set_note_page_favorite>("set_note_page_favorite", str("uuid"), boolean("favorite")),
    sync_row<&commands::set_note_page_position>("set_note_page_position", str("uuid"), i64("position")),
    sync_row<&commands::set_note_page_parent>("set_note_page_parent", str("uuid"), opt_str("parentUuid")),
    sync_row<&commands::delete_note_page>("delete_note_page", str("uuid")),
};

}  // namespace app_lib::surface
