// Page tags and attachments: rows that are only ever created and deleted.
#include <string>

#include "try.h"
#include "calyra_core/base64.h"
#include "calyra_sync_engine/appliers/note.h"
#include "calyra_sync_engine/link_key.h"

namespace calyra_sync_engine::note {
namespace {

using calyra_core::parse::parse_obj;
using calyra_core::parse::string_member;
using calyra_core::util::exists;

// Used for attachments, which are stored only under a live page; page tags look their parents up
// without the deleted_at test.
constexpr std::string_view kLivePage = "SELECT id FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL";

EngineResult<void> create_page_tag(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM note_page_tags WHERE uuid = ?1", uuid));
  if (found) return {};
  // Stored under a page or tag deleted meanwhile too, as on the devices
  // where it came first: settling the key then ends it with them.
  LET(page_id, resolve_id(conn, "SELECT id FROM note_pages WHERE uuid = ?1", string_member(obj, "page_uuid")));
  // A page or tag that is not stored at all makes the create a successful no-op, since the row
  // needs both ids.
  if (!page_id) return {};
  LET(tag_id, resolve_id(conn, "SELECT id FROM note_tags WHERE uuid = ?1", string_member(obj, "tag_uuid")));
  if (!tag_id) return {};
  // The time is bound once and used twice through ?4, so created_at and updated_at start out
  // equal.
  TRY(run(conn,
          "INSERT INTO note_page_tags (uuid, page_id, tag_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
          {uuid, *page_id, *tag_id, ts}));
  // Runs after the insert, because settling is given only the uuid and the link has to be stored
  // by then.
  return link_key::settle(conn, link_key::Family::PageTag, uuid);
}

EngineResult<void> create_attachment(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  // The bytes are decoded before any lookup, so bad text fails even for an
  // attachment that exists already.
  auto data = calyra_core::base64::decode(text_or(obj, "data_base64", ""));
  // The decoder's own error is turned into an invalid-argument EngineError, with a prefix that
  // says which value was bad.
  if (!data) {
    return calyra::unexpected(EngineError::invalid_argument("attachment base64: " + data.error().message()));
  }
  LET(page_id, resolve_id(conn, kLivePage, string_member(obj, "page_uuid")));
  if (!page_id) return {};
  LET(found, exists(conn, "SELECT 1 FROM note_attachments WHERE uuid = ?1", uuid));
  if (found) return {};
  // Counts the decoded bytes, not the base64 text: "QUJD" has four characters but gives a size of
  // 3. It is read before the buffer is moved into the statement's values.
  const auto size = static_cast<std::int64_t>(data->size());
  return run(conn,
             "INSERT INTO note_attachments (uuid, page_id, mime, filename, size_bytes, data, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {uuid, *page_id, text_or(obj, "mime", "application/octet-stream"), text_or(obj, "filename", ""), size,
              std::move(*data), ts});
}

// The link is tombstoned first and its key settled afterwards, this time with the delete's time
// passed along. An earlier delete's time stays, but the key is settled in that case too.
EngineResult<void> delete_note_page_tag(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  TRY(run(conn, "UPDATE note_page_tags SET " TOMBSTONE_TIMES("note_page_tags", "note_page_tag", "?1") " WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
          {ts, uuid}));
  return link_key::settle(conn, link_key::Family::PageTag, uuid, ts);
}

// The bytes are replaced by an empty blob to drop the content, while mime, filename and size_bytes
// keep describing what was there.
EngineResult<void> delete_note_attachment(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(
      conn,
      "UPDATE note_attachments SET " TOMBSTONE_TIMES("note_attachments", "note_attachment", "?1") ", data = X'' WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
      {ts, uuid});
}

}  // namespace

// The update slot holds ignore_update, as a link has no field to edit: pointing a tag elsewhere
// takes a delete and a new create.
EngineResult<void> apply_note_page_tag(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts) {
  return apply_op(conn, "note_page_tag", {create_page_tag, ignore_update, delete_note_page_tag}, uuid, op, field, value,
                  ts);
}

EngineResult<void> apply_note_attachment(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                         OptText value, std::string_view ts) {
  return apply_op(conn, "note_attachment", {create_attachment, ignore_update, delete_note_attachment}, uuid, op, field,
                  value, ts);
}

}  // namespace calyra_sync_engine::note
