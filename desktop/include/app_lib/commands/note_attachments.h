// The note attachment commands: files kept in the database under a note
// page, created and deleted, never changed.
//
// The bytes travel both ways as JSON arrays of integers 0 to 255 (the
// surface decodes the argument; a std::vector<std::uint8_t> result is
// written in that form). At most 5,242,880 bytes: one more answers
// "invalid argument: attachment is 5242881 bytes; the limit is 5242880" and
// nothing is written. Media type and file name are stored as sent, empty
// texts included.
//
//   add_note_attachment     answers the new attachment's uuid (never the
//                           caller's choice); a deleted page is accepted
//   delete_note_attachment  deletes it and empties its bytes; the size stays
//   note_attachment_data    live attachments only: a deleted one answers
//                           "sqlite: Query returned no rows"
//   note_attachment_meta    deleted ones too, with their page's uuid even
//                           when the page is deleted
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/note_attachments.h"

namespace app_lib::commands {

using calyra_app_shared::local::NoteAttachmentMetaDto;

CommandResult<std::string> add_note_attachment(AppState& state, std::string page_uuid, std::string mime,
                                               std::string filename, std::vector<std::uint8_t> data);
CommandResult<std::monostate> delete_note_attachment(AppState& state, std::string uuid);
CommandResult<std::vector<std::uint8_t>> note_attachment_data(AppState& state, std::string uuid);
CommandResult<NoteAttachmentMetaDto> note_attachment_meta(AppState& state, std::string uuid);

}  // namespace app_lib::commands
