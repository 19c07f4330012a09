/*
 * Adds, deletes and reads note attachments that the interface names by uuid, while the mutations
 * work on local ids. Each change therefore looks up the row behind the uuid first, and a failed
 * step ends the lambda with its error. The bytes and the metadata are answered by separate calls.
 */
#include "calyra_app_shared/local/note_attachments.h"

#include "calyra_app_shared/mutations/note_attachment.h"
#include "calyra_core/models/note_attachment.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace mutations = calyra_app_shared::mutations;
namespace note_attachment = calyra_core::models::note_attachment;
namespace note_page = calyra_core::models::note_page;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using mutations::MutationResult;

Answer<std::string> add_note_attachment(const calyra_core::sql::Connection& db, std::string page_uuid, std::string mime,
                                        std::string filename, std::vector<std::uint8_t> data) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::string> {
    LET(page, note_page::get_by_uuid(conn, page_uuid));
    // The mutation needs the page's local id, so a failed page lookup above ends the request
    // before anything is added.
    LET(id, mutations::add_note_attachment(conn, page.id, mime, filename, data));
    // The mutation answers only with a local id, so the row is read back to learn the uuid that
    // the interface uses.
    LET(attachment, note_attachment::get(conn, id));
    // The move is written out because a member of a local object would otherwise be copied on
    // return.
    return std::move(attachment.uuid);
  });
}

Answer<std::monostate> delete_note_attachment(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(attachment, note_attachment::get_by_uuid(conn, uuid));
    TRY(mutations::delete_note_attachment(conn, attachment.id));
    return std::monostate{};
  });
}

Answer<std::vector<std::uint8_t>> note_attachment_data(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<std::uint8_t>> {
    LET(found, note_attachment::fetch_data(conn, uuid));
    // fetch_data gives a pair, and the bytes are its second half; moving them out avoids copying a
    // large attachment.
    return std::move(found.second);
  });
}

Answer<NoteAttachmentMetaDto> note_attachment_meta(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<NoteAttachmentMetaDto> {
    LET(attachment, note_attachment::get_by_uuid(conn, uuid));
    // The attachment knows its page only by local id, so the page is read to give the DTO a page
    // uuid.
    LET(page, note_page::get(conn, attachment.page_id));
    return NoteAttachmentMetaDto{std::move(attachment.uuid), std::move(page.uuid), std::move(attachment.mime),
                                 std::move(attachment.filename), attachment.size_bytes};
  });
}

}  // namespace calyra_app_shared::local
