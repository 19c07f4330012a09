/*
 * Stores the files attached to note pages and reads them back. Metadata and bytes travel apart:
 * the lookups that build a NoteAttachment leave out the blob, and fetch_data returns the bytes
 * with their mime type. Deletion is soft, so get and get_by_uuid still return a deleted
 * attachment, with deleted_at set.
 */
#include "calyra_core/models/note_attachment.h"

#include <fmt/format.h>

#include "models/model_support.h"

// Never the blob: resolving attachments must not load their bytes.
#define ATTACHMENT_COLUMNS "id, uuid, page_id, mime, filename, size_bytes, created_at, updated_at, deleted_at"

namespace calyra_core::models::note_attachment {

NoteAttachment NoteAttachment::from_row(const sql::Row& row) {
  return NoteAttachment{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .page_id = row.get<std::int64_t>("page_id"),
      .mime = row.get<std::string>("mime"),
      .filename = row.get<std::string>("filename"),
      .size_bytes = row.get<std::int64_t>("size_bytes"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

CoreResult<std::int64_t> add(const sql::Connection& conn, std::int64_t page_id, std::string_view mime,
                             std::string_view filename, std::span<const std::uint8_t> data) {
  // The limit is inclusive: exactly kMaxAttachmentBytes bytes are accepted, one more is refused
  // before any SQL runs.
  if (data.size() > kMaxAttachmentBytes) {
    return fail(CoreError::invalid_arg(
        fmt::format("attachment is {} bytes; the limit is {}", data.size(), kMaxAttachmentBytes)));
  }
  return detail::insert(conn,
      "INSERT INTO note_attachments (uuid, page_id, mime, filename, size_bytes, data) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {new_uuid(), page_id, mime, filename, static_cast<std::int64_t>(data.size()), data});
}

CoreResult<NoteAttachment> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one("SELECT " ATTACHMENT_COLUMNS " FROM note_attachments WHERE id = ?1", {id},
                        NoteAttachment::from_row);
}

CoreResult<NoteAttachment> get_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one("SELECT " ATTACHMENT_COLUMNS " FROM note_attachments WHERE uuid = ?1", {uuid},
                        NoteAttachment::from_row);
}

CoreResult<std::pair<std::string, sql::Blob>> fetch_data(const sql::Connection& conn, std::string_view uuid) {
  // The deleted_at test matters because a deleted row still exists with a blanked blob; without it
  // the caller would receive an empty file instead of a no-row error.
  return conn.query_one("SELECT mime, data FROM note_attachments WHERE uuid = ?1 AND deleted_at IS NULL", {uuid},
                        [](const sql::Row& r) { return std::pair(r.get<std::string>(0), r.get<sql::Blob>(1)); });
}

// Leaves a tombstone: the row stays and its bytes go, while size_bytes keeps the old length. A
// repeated delete matches no row, so the first deletion time stands.
CoreResult<void> delete_attachment(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::write(conn, 
      "UPDATE note_attachments SET deleted_at = ?2, updated_at = ?2, data = X'' "
      "WHERE id = ?1 AND deleted_at IS NULL",
      {id, ts});
}

}  // namespace calyra_core::models::note_attachment
