// The local mail store's commands: reading accounts, folders, messages,
// attachments and drafts, and the few local edits (flags, moves, deletions,
// a folder's offline policy, drafts and the outbox).
//
// Rows are addressed by their local integer ids, passed to the models and
// mutations unchanged: the bodies check, default and clamp nothing. The list
// and count reads find nothing for an id of no row; get_email_message and
// every mutation answer "sqlite: Query returned no rows" and change nothing.
// Address lists travel as their stored JSON text inside JSON strings.
//
// Sending is not done here: queue_email_draft_send only puts a draft in the
// outbox ("queued"), and the mutation refuses a draft that is being or has
// been sent. A move to a folder of another account answers "invalid
// argument: cannot move a message across accounts".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/mail.h"
#include "calyra_core/models/email_account.h"
#include "calyra_core/models/email_draft.h"
#include "calyra_core/models/email_folder.h"
#include "calyra_core/models/email_message.h"

namespace app_lib::commands {

using calyra_app_shared::local::EmailAccountDto;
using calyra_app_shared::local::EmailFolderDto;
using calyra_app_shared::local::EmailMessageDto;
using calyra_app_shared::local::EmailAttachmentDto;
using calyra_app_shared::local::EmailDraftDto;

// The five records are the model's rows, written with every column in the
// row's order under lower camel case keys.

// Accounts and folders, by position, then id.
CommandResult<std::vector<EmailAccountDto>> list_email_accounts(AppState& state);
CommandResult<std::vector<EmailFolderDto>> list_email_folders(AppState& state, std::int64_t account_id);
// Stores the policy and the limit (none: the default; 0: every message)
// unchanged; adds or removes no message.
CommandResult<std::monostate> set_email_folder_offline_policy(AppState& state, std::int64_t folder_id,
                                                              std::string policy, std::optional<std::int64_t> limit);

// A page of the folder's live messages, newest first. Offset and limit reach
// the query unchanged: limit 0 gives nothing, a negative limit everything
// from the offset on, a negative offset counts as 0.
CommandResult<std::vector<EmailMessageDto>> list_email_messages(AppState& state, std::int64_t folder_id,
                                                                std::int64_t offset, std::int64_t limit);
CommandResult<std::int64_t> count_email_messages(AppState& state, std::int64_t folder_id);
// The message, deleted or not.
CommandResult<EmailMessageDto> get_email_message(AppState& state, std::int64_t message_id);
CommandResult<std::vector<EmailAttachmentDto>> list_email_attachments(AppState& state, std::int64_t message_id);
CommandResult<std::monostate> set_email_message_read(AppState& state, std::int64_t message_id, bool is_read);
CommandResult<std::monostate> set_email_message_starred(AppState& state, std::int64_t message_id, bool is_starred);
CommandResult<std::monostate> move_email_message(AppState& state, std::int64_t message_id,
                                                 std::int64_t target_folder_id);
CommandResult<std::monostate> delete_email_message(AppState& state, std::int64_t message_id);

// The account's live drafts, latest change first.
CommandResult<std::vector<EmailDraftDto>> list_email_drafts(AppState& state, std::int64_t account_id);
// A new draft (status "draft"; empty address lists "[]", an empty reply
// kind "new"); answers its local id.
CommandResult<std::int64_t> add_email_draft(AppState& state, std::int64_t account_id, std::string to_addrs,
                                            std::string cc_addrs, std::string bcc_addrs, std::string subject,
                                            std::string body_text, std::string body_html, std::string reply_kind,
                                            std::optional<std::string> in_reply_to_provider_message_id,
                                            std::optional<std::string> in_reply_to_thread_id);
// Replaces the six content columns; the status stays.
CommandResult<std::monostate> update_email_draft_content(AppState& state, std::int64_t draft_id, std::string to_addrs,
                                                         std::string cc_addrs, std::string bcc_addrs,
                                                         std::string subject, std::string body_text,
                                                         std::string body_html);
CommandResult<std::monostate> delete_email_draft(AppState& state, std::int64_t draft_id);
CommandResult<std::monostate> queue_email_draft_send(AppState& state, std::int64_t draft_id);

}  // namespace app_lib::commands
