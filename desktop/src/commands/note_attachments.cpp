/*
 * Commands for the attachments of notes, each a thin step that hands the state, the function of
 * the same name in calyra_app_shared::local and its own arguments to run_local and returns the
 * answer. Strings and file bytes are taken by value and moved on, so they are spent after the
 * call.
 */
#include "app_lib/commands/note_attachments.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<std::string> add_note_attachment(AppState& state, std::string page_uuid, std::string mime,
                                               std::string filename, std::vector<std::uint8_t> data) {
  return run_local(state, local::add_note_attachment, std::move(page_uuid), std::move(mime), std::move(filename),
                   std::move(data));
}

CommandResult<std::monostate> delete_note_attachment(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_attachment, std::move(uuid));
}

CommandResult<std::vector<std::uint8_t>> note_attachment_data(AppState& state, std::string uuid) {
  return run_local(state, local::note_attachment_data, std::move(uuid));
}

CommandResult<NoteAttachmentMetaDto> note_attachment_meta(AppState& state, std::string uuid) {
  return run_local(state, local::note_attachment_meta, std::move(uuid));
}

}  // namespace app_lib::commands
