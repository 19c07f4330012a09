// The note block commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kNoteBlockRows[] = {
    sync_row<kNotInThisBuild>("list_note_blocks", str("pageUuid")),
    sync_row<kNotInThisBuild>("add_note_block", str("uuid"), str("pageUuid"), str("blockType"), str("content"), str("plainText"),
                 i64("position")),
    sync_row<kNotInThisBuild>("update_note_block", str("uuid"), str("content"), str("plainText"), str("blockType"),
                 i64("position")),
    sync_row<kNotInThisBuild>("delete_note_block", str("uuid")),
    sync_row<kNotInThisBuild>("list_note_todo_blocks"),
};

}  // namespace app_lib::surface
