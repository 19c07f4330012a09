/*
 * Provides the interface's mail operations on the local database, from accounts and folders to
 * messages and drafts. Reads go to the email models and come back as DTOs or a count, while
 * changes go through mutations. Most changes answer with a monostate, which means success without
 * a value; adding a draft answers with an integer instead. Each operation makes one in_frame call,
 * and its lambda refers to the parameters by reference, so they must stay alive until that call
 * ends.
 */
#include "calyra_app_shared/local/mail.h"

#include <utility>

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/email.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace mutations = calyra_app_shared::mutations;
namespace email_account = calyra_core::models::email_account;
namespace email_folder = calyra_core::models::email_folder;
namespace email_message = calyra_core::models::email_message;
namespace email_draft = calyra_core::models::email_draft;
using calyra_core::sql::Connection;

Answer<std::vector<EmailAccountDto>> list_email_accounts(const calyra_core::sql::Connection& db) {
  return in_frame(
      db, [](const Connection& conn) { return detail::as_records<EmailAccountDto>(email_account::list(conn)); });
}

Answer<std::vector<EmailFolderDto>> list_email_folders(const calyra_core::sql::Connection& db,
                                                       std::int64_t account_id) {
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_records<EmailFolderDto>(email_folder::list_for_account(conn, account_id));
  });
}

Answer<std::monostate> set_email_folder_offline_policy(const calyra_core::sql::Connection& db, std::int64_t folder_id,
                                                       std::string policy, std::optional<std::int64_t> limit) {
  return in_frame(db, [&](const Connection& conn) {
    // limit stays optional, so a request without a limit reaches the mutation as nullopt and can
    // be told apart from a limit of 0.
    return detail::as_null(mutations::set_email_folder_offline_policy(conn, folder_id, policy, limit));
  });
}

Answer<std::vector<EmailMessageDto>> list_email_messages(const calyra_core::sql::Connection& db, std::int64_t folder_id,
                                                         std::int64_t offset, std::int64_t limit) {
  return in_frame(db, [&](const Connection& conn) {
    // Offset and limit ask for one slice of the folder: with a limit of 50, offsets 0, 50 and 100
    // ask for the first three pages.
    return detail::as_records<EmailMessageDto>(email_message::list_for_folder(conn, folder_id, offset, limit));
  });
}

Answer<std::int64_t> count_email_messages(const calyra_core::sql::Connection& db, std::int64_t folder_id) {
  return in_frame(db, [&](const Connection& conn) { return email_message::count_in_folder(conn, folder_id); });
}

Answer<EmailMessageDto> get_email_message(const calyra_core::sql::Connection& db, std::int64_t message_id) {
  // The return type is spelled out because LET may return an error here while the last line
  // returns a DTO, and a lambda can't deduce one type from both.
  return in_frame(db, [&](const Connection& conn) -> calyra_core::CoreResult<EmailMessageDto> {
    LET(message, email_message::get(conn, message_id));
    // The DTO takes over the whole message, so message must not be read after this line.
    return EmailMessageDto{std::move(message)};
  });
}

Answer<std::vector<EmailAttachmentDto>> list_email_attachments(const calyra_core::sql::Connection& db,
                                                               std::int64_t message_id) {
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_records<EmailAttachmentDto>(email_message::list_attachments(conn, message_id));
  });
}

Answer<std::monostate> set_email_message_read(const calyra_core::sql::Connection& db, std::int64_t message_id,
                                              bool is_read) {
  return in_frame(db, [&](const Connection& conn) {
    // The wanted state is passed rather than a toggle, so sending the same request twice asks for
    // the same result.
    return detail::as_null(mutations::set_email_message_read(conn, message_id, is_read));
  });
}

Answer<std::monostate> set_email_message_starred(const calyra_core::sql::Connection& db, std::int64_t message_id,
                                                 bool is_starred) {
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_null(mutations::set_email_message_starred(conn, message_id, is_starred));
  });
}

Answer<std::monostate> move_email_message(const calyra_core::sql::Connection& db, std::int64_t message_id,
                                          std::int64_t target_folder_id) {
  return in_frame(db, [&](const Connection& conn) {
    // Only the target folder is named; the caller doesn't have to know which folder holds the
    // message now.
    return detail::as_null(mutations::move_email_message(conn, message_id, target_folder_id));
  });
}

Answer<std::monostate> delete_email_message(const calyra_core::sql::Connection& db, std::int64_t message_id) {
  return in_frame(
      db, [&](const Connection& conn) { return detail::as_null(mutations::delete_email_message(conn, message_id)); });
}

Answer<std::vector<EmailDraftDto>> list_email_drafts(const calyra_core::sql::Connection& db, std::int64_t account_id) {
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_records<EmailDraftDto>(email_draft::list_for_account(conn, account_id));
  });
}

Answer<std::int64_t> add_email_draft(const calyra_core::sql::Connection& db, std::int64_t account_id,
                                     std::string to_addrs, std::string cc_addrs, std::string bcc_addrs,
                                     std::string subject, std::string body_text, std::string body_html,
                                     std::string reply_kind, std::optional<std::string> in_reply_to_provider_message_id,
                                     std::optional<std::string> in_reply_to_thread_id) {
  // The values are matched to the fields of NewEmailDraft by position. The address lists, subject
  // and bodies are all strings, so two of them swapped would still compile and would put, say, bcc
  // addresses into cc. The two in_reply_to values are optional, so a draft that answers no message
  // can leave them out.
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
  // draft is built before in_frame is entered and captured by reference, so the lambda reads the
  // finished object and copies none of its texts.
  return in_frame(db, [&](const Connection& conn) { return mutations::add_email_draft(conn, draft); });
}

Answer<std::monostate> update_email_draft_content(const calyra_core::sql::Connection& db, std::int64_t draft_id,
                                                  std::string to_addrs, std::string cc_addrs, std::string bcc_addrs,
                                                  std::string subject, std::string body_text, std::string body_html) {
  // This also relies on the order of the fields. Only the six texts are part of the content: the
  // account, reply kind and in_reply_to values aren't passed, so a caller can't change them
  // through this request.
  email_draft::EmailDraftContent content{std::move(to_addrs), std::move(cc_addrs),  std::move(bcc_addrs),
                                         std::move(subject),  std::move(body_text), std::move(body_html)};
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_null(mutations::update_email_draft_content(conn, draft_id, content));
  });
}

Answer<std::monostate> delete_email_draft(const calyra_core::sql::Connection& db, std::int64_t draft_id) {
  return in_frame(
      db, [&](const Connection& conn) { return detail::as_null(mutations::delete_email_draft(conn, draft_id)); });
}

Answer<std::monostate> queue_email_draft_send(const calyra_core::sql::Connection& db, std::int64_t draft_id) {
  // Success tells the caller that the queueing mutation went through, not that the mail has been
  // delivered.
  return in_frame(
      db, [&](const Connection& conn) { return detail::as_null(mutations::queue_email_draft_send(conn, draft_id)); });
}

}  // namespace calyra_app_shared::local
