/*
 * The mail commands for accounts, folders, messages, attachments and drafts. Each one passes a
 * calyra_app_shared::local function with the caller's arguments to run_local and returns the
 * answer as it comes, so a failure reaches the caller unchanged. No command checks an id, a limit
 * or a text itself, and none calls another. Those with nothing to hand back answer std::monostate,
 * which says only that the call succeeded.
 */
#include "app_lib/commands/mail.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<std::vector<EmailAccountDto>> list_email_accounts(AppState& state) {
  return run_local(state, local::list_email_accounts);
}

CommandResult<std::vector<EmailFolderDto>> list_email_folders(AppState& state, std::int64_t account_id) {
  return run_local(state, local::list_email_folders, account_id);
}

// The policy text and the optional limit go on as given; an absent limit stays absent and is not
// turned into a number here.
CommandResult<std::monostate> set_email_folder_offline_policy(AppState& state, std::int64_t folder_id,
                                                              std::string policy, std::optional<std::int64_t> limit) {
  return run_local(state, local::set_email_folder_offline_policy, folder_id, std::move(policy), std::move(limit));
}

// The folder, offset and limit share one integer type, so the compiler would not notice a changed
// order.
CommandResult<std::vector<EmailMessageDto>> list_email_messages(AppState& state, std::int64_t folder_id,
                                                                std::int64_t offset, std::int64_t limit) {
  return run_local(state, local::list_email_messages, folder_id, offset, limit);
}

// Takes the folder alone, with no offset or limit, unlike list_email_messages.
CommandResult<std::int64_t> count_email_messages(AppState& state, std::int64_t folder_id) {
  return run_local(state, local::count_email_messages, folder_id);
}

CommandResult<EmailMessageDto> get_email_message(AppState& state, std::int64_t message_id) {
  return run_local(state, local::get_email_message, message_id);
}

CommandResult<std::vector<EmailAttachmentDto>> list_email_attachments(AppState& state, std::int64_t message_id) {
  return run_local(state, local::list_email_attachments, message_id);
}

CommandResult<std::monostate> set_email_message_read(AppState& state, std::int64_t message_id, bool is_read) {
  return run_local(state, local::set_email_message_read, message_id, is_read);
}

CommandResult<std::monostate> set_email_message_starred(AppState& state, std::int64_t message_id, bool is_starred) {
  return run_local(state, local::set_email_message_starred, message_id, is_starred);
}

// The message comes first and the target folder second; both are plain integers, so swapping them
// would compile.
CommandResult<std::monostate> move_email_message(AppState& state, std::int64_t message_id,
                                                 std::int64_t target_folder_id) {
  return run_local(state, local::move_email_message, message_id, target_folder_id);
}

CommandResult<std::monostate> delete_email_message(AppState& state, std::int64_t message_id) {
  return run_local(state, local::delete_email_message, message_id);
}

CommandResult<std::vector<EmailDraftDto>> list_email_drafts(AppState& state, std::int64_t account_id) {
  return run_local(state, local::list_email_drafts, account_id);
}

// Seven strings in a row share one type, so their order here must match that of
// local::add_email_draft: a swap of cc_addrs and bcc_addrs would compile unnoticed. The two
// in_reply_to values may be absent and are passed on that way.
CommandResult<std::int64_t> add_email_draft(AppState& state, std::int64_t account_id, std::string to_addrs,
                                            std::string cc_addrs, std::string bcc_addrs, std::string subject,
                                            std::string body_text, std::string body_html, std::string reply_kind,
                                            std::optional<std::string> in_reply_to_provider_message_id,
                                            std::optional<std::string> in_reply_to_thread_id) {
  return run_local(state, local::add_email_draft, account_id, std::move(to_addrs), std::move(cc_addrs),
                   std::move(bcc_addrs), std::move(subject), std::move(body_text), std::move(body_html),
                   std::move(reply_kind), std::move(in_reply_to_provider_message_id), std::move(in_reply_to_thread_id));
}

// Takes all six content texts on every call, with no way to leave one out. The reply kind and the
// in_reply_to values are not among the arguments, so this command cannot pass new ones.
CommandResult<std::monostate> update_email_draft_content(AppState& state, std::int64_t draft_id, std::string to_addrs,
                                                         std::string cc_addrs, std::string bcc_addrs,
                                                         std::string subject, std::string body_text,
                                                         std::string body_html) {
  return run_local(state, local::update_email_draft_content, draft_id, std::move(to_addrs), std::move(cc_addrs),
                   std::move(bcc_addrs), std::move(subject), std::move(body_text), std::move(body_html));
}

CommandResult<std::monostate> delete_email_draft(AppState& state, std::int64_t draft_id) {
  return run_local(state, local::delete_email_draft, draft_id);
}

// Passes only the draft's id, so content edited by the caller has to go through
// update_email_draft_content first.
CommandResult<std::monostate> queue_email_draft_send(AppState& state, std::int64_t draft_id) {
  return run_local(state, local::queue_email_draft_send, draft_id);
}

}  // namespace app_lib::commands
