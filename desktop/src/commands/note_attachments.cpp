#include "app_lib/commands/note_attachments.h"

#include "calyra_app_shared/mutations/note_attachment.h"
#include "calyra_core/models/note_attachment.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/try.h"

namespace app_lib::commands {

namespace mutations = calyra_app_shared::mutations;
namespace note_attachment = calyra_core::models::note_attachment;
namespace note_page = calyra_core::models::note_page;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using mutations::MutationResult;

CommandResult<std::string> add_note_attachment(AppState& state, std::string page_uuid, std::string mime,
                                               std::string filename, std::vector<std::uint8_t> data) {
  return with_db(state, [&](const Connection& conn) -> MutationResult<std::string> {
    LET(page, note_page::get_by_uuid(conn, page_uuid));
    LET(id, mutations::add_note_attachment(conn, page.id, mime, filename, data));
    LET(attachment, note_attachment::get(conn, id));
    return std::move(attachment.uuid);
  });
}

CommandResult<std::monostate> delete_note_attachment(AppState& state, std::string uuid) {
  return with_db(state, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(attachment, note_attachment::get_by_uuid(conn, uuid));
    TRY(mutations::delete_note_attachment(conn, attachment.id));
    return std::monostate{};
  });
}

CommandResult<std::vector<std::uint8_t>> note_attachment_data(AppState& state, std::string uuid) {
  return with_db(state, [&](const Connection& conn) -> CoreResult<std::vector<std::uint8_t>> {
    LET(found, note_attachment::fetch_data(conn, uuid));
    return std::move(found.second);
  });
}

CommandResult<NoteAttachmentMetaDto> note_attachment_meta(AppState& state, std::string uuid) {
  return with_db(state, [&](const Connection& conn) -> CoreResult<NoteAttachmentMetaDto> {
    LET(attachment, note_attachment::get_by_uuid(conn, uuid));
    LET(page, note_page::get(conn, attachment.page_id));
    return NoteAttachmentMetaDto{std::move(attachment.uuid), std::move(page.uuid), std::move(attachment.mime),
                                 std::move(attachment.filename), attachment.size_bytes};
  });
}

}  // namespace app_lib::commands
