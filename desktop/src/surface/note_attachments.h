// The note attachment commands; the bytes travel as arrays of 0 to 255.
#pragma once

#include "app_lib/commands/note_attachments.h"
#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kNoteAttachmentRows[] = {
    sync_row<&commands::add_note_attachment>("add_note_attachment", str("pageUuid"), str("mime"), str("filename"), bytes("data")),
    sync_row<&commands::note_attachment_meta>("note_attachment_meta", str("uuid")),
    sync_row<&commands::note_attachment_data>("note_attachment_data", str("uuid")),
    sync_row<&commands::delete_note_attachment>("delete_note_attachment", str("uuid")),
};

}  // namespace app_lib::surface
