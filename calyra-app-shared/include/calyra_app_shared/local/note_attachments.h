// The local commands of note attachments: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// An attachment without its bytes.
struct NoteAttachmentMetaDto {
  std::string uuid;
  std::string page_uuid;
  std::string mime;
  std::string filename;
  std::int64_t size_bytes = 0;  // as stored when it was added

  bool operator==(const NoteAttachmentMetaDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("uuid", &NoteAttachmentMetaDto::uuid), json_field("pageUuid", &NoteAttachmentMetaDto::page_uuid),
      json_field("mime", &NoteAttachmentMetaDto::mime), json_field("filename", &NoteAttachmentMetaDto::filename),
      json_field("sizeBytes", &NoteAttachmentMetaDto::size_bytes)};
};

Answer<std::string> add_note_attachment(const calyra_core::sql::Connection& db, std::string page_uuid, std::string mime,
                                        std::string filename, std::vector<std::uint8_t> data);
Answer<std::monostate> delete_note_attachment(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::vector<std::uint8_t>> note_attachment_data(const calyra_core::sql::Connection& db, std::string uuid);
Answer<NoteAttachmentMetaDto> note_attachment_meta(const calyra_core::sql::Connection& db, std::string uuid);

}  // namespace calyra_app_shared::local
