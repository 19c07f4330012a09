// The appliers of the local mail store's pulled operations: "email_account",
// "email_folder", "email_message", "email_attachment" and "email_draft".
// The mail itself lives at the provider; these rows carry its metadata.
//
// Creates need a live parent (account_uuid, folder_uuid, message_uuid) and
// take position 0 when none is given. A message whose provider id a live
// message of the same account holds already is dropped. Compound updates
// ("counts", "offline_policy", "body_state", "content", "send_state") always
// write all their columns, a missing key writing its default. Attachments
// ignore updates. Deletes cascade down the mail tree (account: attachments,
// messages, folders, drafts; folder: attachments, messages; message: its
// attachments) without scrubbing.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::email {

// update: status, display_name, position.
EngineResult<void> apply_email_account(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts);
// update: name, position, counts, offline_policy.
EngineResult<void> apply_email_folder(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts);
// update: is_read, is_starred, snippet, folder_uuid, body_state.
EngineResult<void> apply_email_message(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts);
EngineResult<void> apply_email_attachment(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                          OptText value, std::string_view ts);
// update: content, send_state.
EngineResult<void> apply_email_draft(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                     OptText value, std::string_view ts);

}  // namespace calyra_sync_engine::email
