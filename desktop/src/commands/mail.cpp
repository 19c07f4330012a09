#include "app_lib/commands/mail.h"

#include <utility>

#include "calyra_app_shared/mutations/email.h"
#include "calyra_core/try.h"
#include "answers.h"

namespace app_lib::commands {

namespace mutations = calyra_app_shared::mutations;
namespace email_account = calyra_core::models::email_account;
namespace email_folder = calyra_core::models::email_folder;
namespace email_message = calyra_core::models::email_message;
namespace email_draft = calyra_core::models::email_draft;
using calyra_core::sql::Connection;

EmailAccountDto EmailAccountDto::from(email_account::EmailAccount row) {
  return {row.id,       std::move(row.uuid),   std::move(row.provider),   std::move(row.email_address),
          std::move(row.display_name), std::move(row.status), row.position, std::move(row.created_at),
          std::move(row.updated_at),   std::move(row.deleted_at)};
}

EmailFolderDto EmailFolderDto::from(email_folder::EmailFolder row) {
  return {row.id,
          std::move(row.uuid),
          row.account_id,
          std::move(row.provider_folder_id),
          std::move(row.name),
          std::move(row.kind),
          std::move(row.offline_policy),
          row.offline_limit,
          row.position,
          row.unread_count,
          row.total_count,
          std::move(row.created_at),
          std::move(row.updated_at),
          std::move(row.deleted_at)};
}

EmailMessageDto EmailMessageDto::from(email_message::EmailMessage row) {
  return {row.id,
          std::move(row.uuid),
          row.account_id,
          row.folder_id,
          std::move(row.provider_message_id),
          std::move(row.provider_thread_id),
          std::move(row.subject),
          std::move(row.from_name),
          std::move(row.from_addr),
          std::move(row.to_addrs),
          std::move(row.cc_addrs),
          std::move(row.sent_at),
          std::move(row.snippet),
          row.is_read,
          row.is_starred,
          row.has_attachments,
          std::move(row.body_status),
          row.body_size_bytes,
          std::move(row.created_at),
          std::move(row.updated_at),
          std::move(row.deleted_at)};
}

EmailAttachmentDto EmailAttachmentDto::from(email_message::EmailAttachment row) {
  return {row.id,
          std::move(row.uuid),
          row.message_id,
          std::move(row.provider_attachment_id),
          std::move(row.filename),
          std::move(row.mime),
          row.size_bytes,
          std::move(row.created_at),
          std::move(row.updated_at),
          std::move(row.deleted_at)};
}

EmailDraftDto EmailDraftDto::from(email_draft::EmailDraft row) {
  return {row.id,
          std::move(row.uuid),
          row.account_id,
          std::move(row.to_addrs),
          std::move(row.cc_addrs),
          std::move(row.bcc_addrs),
          std::move(row.subject),
          std::move(row.body_text),
          std::move(row.body_html),
          std::move(row.reply_kind),
          std::move(row.in_reply_to_provider_message_id),
          std::move(row.in_reply_to_thread_id),
          std::move(row.status),
          std::move(row.send_error),
          std::move(row.created_at),
          std::move(row.updated_at),
          std::move(row.deleted_at)};
}

CommandResult<std::vector<EmailAccountDto>> list_email_accounts(AppState& state) {
  return with_db(state, [](const Connection& conn) { return detail::as_records<EmailAccountDto>(email_account::list(conn)); });
}

CommandResult<std::vector<EmailFolderDto>> list_email_folders(AppState& state, std::int64_t account_id) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<EmailFolderDto>(email_folder::list_for_account(conn, account_id));
  });
}

CommandResult<std::monostate> set_email_folder_offline_policy(AppState& state, std::int64_t folder_id,
                                                              std::string policy, std::optional<std::int64_t> limit) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::set_email_folder_offline_policy(conn, folder_id, policy, limit));
  });
}

CommandResult<std::vector<EmailMessageDto>> list_email_messages(AppState& state, std::int64_t folder_id,
                                                                std::int64_t offset, std::int64_t limit) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<EmailMessageDto>(email_message::list_for_folder(conn, folder_id, offset, limit));
  });
}

CommandResult<std::int64_t> count_email_messages(AppState& state, std::int64_t folder_id) {
  return with_db(state, [&](const Connection& conn) { return email_message::count_in_folder(conn, folder_id); });
}

CommandResult<EmailMessageDto> get_email_message(AppState& state, std::int64_t message_id) {
  return with_db(state, [&](const Connection& conn) -> calyra_core::CoreResult<EmailMessageDto> {
    LET(message, email_message::get(conn, message_id));
    return EmailMessageDto::from(std::move(message));
  });
}

CommandResult<std::vector<EmailAttachmentDto>> list_email_attachments(AppState& state, std::int64_t message_id) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<EmailAttachmentDto>(email_message::list_attachments(conn, message_id));
  });
}

CommandResult<std::monostate> set_email_message_read(AppState& state, std::int64_t message_id, bool is_read) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::set_email_message_read(conn, message_id, is_read));
  });
}

CommandResult<std::monostate> set_email_message_starred(AppState& state, std::int64_t message_id, bool is_starred) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::set_email_message_starred(conn, message_id, is_starred));
  });
}

CommandResult<std::monostate> move_email_message(AppState& state, std::int64_t message_id,
                                                 std::int64_t target_folder_id) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::move_email_message(conn, message_id, target_folder_id));
  });
}

CommandResult<std::monostate> delete_email_message(AppState& state, std::int64_t message_id) {
  return with_db(state,
                 [&](const Connection& conn) { return detail::as_null(mutations::delete_email_message(conn, message_id)); });
}

CommandResult<std::vector<EmailDraftDto>> list_email_drafts(AppState& state, std::int64_t account_id) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<EmailDraftDto>(email_draft::list_for_account(conn, account_id));
  });
}

CommandResult<std::int64_t> add_email_draft(AppState& state, std::int64_t account_id, std::string to_addrs,
                                            std::string cc_addrs, std::string bcc_addrs, std::string subject,
                                            std::string body_text, std::string body_html, std::string reply_kind,
                                            std::optional<std::string> in_reply_to_provider_message_id,
                                            std::optional<std::string> in_reply_to_thread_id) {
  email_draft::NewEmailDraft draft{account_id,
                                   std::move(to_addrs),
                                   std::move(cc_addrs),
                                   std::move(bcc_addrs),
                                   std::move(subject),
                                   std::move(body_text),
                                   std::move(body_html),
                                   std::move(reply_kind),
                                   std::move(in_reply_to_provider_message_id),
                                   std::move(in_reply_to_thread_id)};
  return with_db(state, [&](const Connection& conn) { return mutations::add_email_draft(conn, draft); });
}

CommandResult<std::monostate> update_email_draft_content(AppState& state, std::int64_t draft_id, std::string to_addrs,
                                                         std::string cc_addrs, std::string bcc_addrs,
                                                         std::string subject, std::string body_text,
                                                         std::string body_html) {
  email_draft::EmailDraftContent content{std::move(to_addrs),  std::move(cc_addrs),  std::move(bcc_addrs),
                                         std::move(subject),   std::move(body_text), std::move(body_html)};
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::update_email_draft_content(conn, draft_id, content));
  });
}

CommandResult<std::monostate> delete_email_draft(AppState& state, std::int64_t draft_id) {
  return with_db(state,
                 [&](const Connection& conn) { return detail::as_null(mutations::delete_email_draft(conn, draft_id)); });
}

CommandResult<std::monostate> queue_email_draft_send(AppState& state, std::int64_t draft_id) {
  return with_db(state,
                 [&](const Connection& conn) { return detail::as_null(mutations::queue_email_draft_send(conn, draft_id)); });
}

}  // namespace app_lib::commands
