// The note attachment commands; the bytes travel as arrays of 0 to 255.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kNoteAttachmentRows[] = {
    sync_row<kNotInThisBuild>("add_note_attachment", str("pageUuid"), str("mime"), str("filename"), bytes("data")),
    sync_row<kNotInThisBuild>("note_attachment_meta", str("uuid")),
    sync_row<kNotInThisBuild>("note_attachment_data", str("uuid")),
    sync_row<kNotInThisBuild>("delete_note_attachment", str("uuid")),
};

}  // namespace app_lib::surface
