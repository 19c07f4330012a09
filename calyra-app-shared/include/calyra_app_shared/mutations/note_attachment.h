// The note attachment mutations: files of bytes kept in the database under a
// note page, each serving the command of the same name, each in the frame of
// mutations/frame.h. Attachments are created and deleted, never changed.
//
//   mutation                entity type        field   value (members in this order)
//   add_note_attachment     "note_attachment"  create  {data_base64, filename, mime, page_uuid,
//                                                      size_bytes}
//   delete_note_attachment  "note_attachment"  delete  none
//
// The create carries the whole file: "data_base64" is the standard padded
// base64 of the bytes as given (calyra_core::base64::encode; "" for no
// bytes), 6,990,508 characters at the limit of 5,242,880 bytes. The value
// text is built once, and that one text goes to the vault hook and the log.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// Stores the bytes under the page; returns the new id. More than 5,242,880
// bytes fail with "invalid argument: attachment is N bytes; the limit is
// 5242880" before anything is written.
MutationResult<std::int64_t> add_note_attachment(const calyra_core::sql::Connection& conn, std::int64_t page_id,
                                                 std::string_view mime, std::string_view filename,
                                                 std::span<const std::uint8_t> data,
                                                 const ResealHook& hook = vault_hook());

// Tombstones the attachment and empties its bytes; an attachment deleted
// already changes nothing and is still recorded.
MutationResult<void> delete_note_attachment(const calyra_core::sql::Connection& conn, std::int64_t id,
                                            const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
