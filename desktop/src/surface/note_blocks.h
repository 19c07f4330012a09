// The note block commands and the search over notes.
#pragma once

#include "app_lib/commands/note_blocks.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Binds the block commands and the note search as synchronous rows. The two single-block writers
// order their strings differently: add_note_block takes blockType before content and plainText,
// update_note_block takes it after them. Since all are strings, copying one order to the other
// would compile and mix up the values.
inline constexpr CommandRow kNoteBlockRows[] = {
    sync_row<&commands::list_note_blocks>("list_note_blocks", str("pageUuid")),
    sync_row<&commands::add_note_block>("add_note_block", str("uuid"), str("pageUuid"), str("blockType"), str("content"), str("plainText"),
                 i64("position")),
    sync_row<&commands::add_note_blocks>("add_note_blocks", str("pageUuid"), str("blocks")),
    sync_row<&commands::update_note_block>("update_note_block", str("uuid"), str("content"), str("plainText"), str("blockType"),
                 i64("position")),
    sync_row<&commands::delete_note_block>("delete_note_block", str("uuid")),
    sync_row<&commands::list_note_todo_blocks>("list_note_todo_blocks"),
    sync_row<&commands::search_notes>("search_notes", str("query")),
};

}  // namespace app_lib::surface
