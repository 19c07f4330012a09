/*
 * Adds and deletes note attachments, each together with its log entry in one transaction. The
 * create value carries the whole content as base64 text, so it grows with the file: every 3 bytes
 * become 4 characters. The page is named by its uuid, not by its row id.
 */
#include "calyra_app_shared/mutations/note_attachment.h"

#include "calyra_core/base64.h"
#include "calyra_core/models/note_attachment.h"
#include "calyra_core/try.h"
#include "mutations/note_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace note_attachment = calyra_core::models::note_attachment;
using calyra_core::sql::Connection;

constexpr EntityType kNoteAttachment = EntityType::NoteAttachment;

}  // namespace

MutationResult<std::int64_t> add_note_attachment(const Connection& conn, std::int64_t page_id,
                                                 std::string_view mime, std::string_view filename,
                                                 std::span<const std::uint8_t> data, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, note_attachment::add(conn, page_id, mime, filename, data));
    LET(row, note_attachment::get(conn, id));
    LET(page_uuid, refs::page_uuid(conn, page_id));
    // From the argument: the read-back leaves the bytes out.
    nlohmann::json value = {{"data_base64", calyra_core::base64::encode(data)},
                            {"filename", row.filename},
                            {"mime", row.mime},
                            {"page_uuid", page_uuid},
                            {"size_bytes", row.size_bytes}};
    TRY(record_create_op(conn, kNoteAttachment, row.uuid, std::move(value), hook));
    return id;
  });
}

MutationResult<void> delete_note_attachment(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Read before the delete, since the log entry needs the uuid and a failed read should end the
    // call before anything is written.
    LET(row, note_attachment::get(conn, id));
    // One timestamp serves both the row and the log entry, so the two agree on when the delete
    // happened.
    LET(ts, op_time(conn));
    TRY(note_attachment::delete_attachment(conn, id, ts));
    return record_delete_op(conn, kNoteAttachment, row.uuid, hook, ts);
  });
}

}  // namespace calyra_app_shared::mutations
