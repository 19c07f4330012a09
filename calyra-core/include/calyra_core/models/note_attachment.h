// Files attached to note pages, kept in the database as blobs.
//
// Attachments are created and deleted, never changed; a delete empties the
// blob to give the space back and keeps the metadata. The metadata lookups
// never read the blob; only `fetch_data` does.
//
// Nothing here writes to the operation log: the caller records each change.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::note_attachment {

// The largest attachment accepted, in bytes (5 MiB).
inline constexpr std::size_t kMaxAttachmentBytes = 5242880;

// The metadata of one row of `note_attachments`, without the bytes.
struct NoteAttachment {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t page_id = 0;
  std::string mime;
  std::string filename;
  std::int64_t size_bytes = 0;  // the data's length at insertion; kept after delete
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static NoteAttachment from_row(const sql::Row& row);
  bool operator==(const NoteAttachment&) const = default;
};

// Stores the bytes under the page; returns the new id. Data longer than
// kMaxAttachmentBytes fails with "attachment is N bytes; the limit is 5242880"
// before anything is written.
CoreResult<std::int64_t> add(const sql::Connection& conn, std::int64_t page_id, std::string_view mime,
                             std::string_view filename, std::span<const std::uint8_t> data);

// The metadata with that id or uuid, live or deleted.
CoreResult<NoteAttachment> get(const sql::Connection& conn, std::int64_t id);
CoreResult<NoteAttachment> get_by_uuid(const sql::Connection& conn, std::string_view uuid);

// The MIME type and bytes of a live attachment; "Query returned no rows" for
// a deleted or missing one.
CoreResult<std::pair<std::string, sql::Blob>> fetch_data(const sql::Connection& conn, std::string_view uuid);

// Marks a live attachment deleted and empties its data.
CoreResult<void> delete_attachment(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::note_attachment
