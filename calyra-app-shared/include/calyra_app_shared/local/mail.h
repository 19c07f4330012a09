// The local commands of mail: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/models/email_account.h"
#include "calyra_core/models/email_draft.h"
#include "calyra_core/models/email_folder.h"
#include "calyra_core/models/email_message.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// Declares the mail commands as free functions on an open connection, together with the records
// they answer. Every record derives from a calyra_core model row and adds only a table pairing
// JSON keys with members, so the row and its interface form are one object. A function gets the
// connection and plain values and hands back an Answer holding records, a number, or
// std::monostate where success has nothing to report. Nothing is kept between calls except in the
// database. Callers work down by local integer ids: an account's id lists its folders and drafts,
// a folder's id its messages, a message's id its attachments.
struct EmailAccountDto : calyra_core::models::email_account::EmailAccount {
  // The members belong to the base, so &EmailAccountDto::id is a pointer to a member of
  // EmailAccount; the base is complete at this point, which lets the table name them inside the
  // class. A member added to the model does not appear here by itself, and the compiler does not
  // report its absence.
  static constexpr auto kJsonFields = std::tuple{json_field("id", &EmailAccountDto::id),
                                                 json_field("uuid", &EmailAccountDto::uuid),
                                                 json_field("provider", &EmailAccountDto::provider),
                                                 json_field("emailAddress", &EmailAccountDto::email_address),
                                                 json_field("displayName", &EmailAccountDto::display_name),
                                                 json_field("status", &EmailAccountDto::status),
                                                 json_field("position", &EmailAccountDto::position),
                                                 json_field("createdAt", &EmailAccountDto::created_at),
                                                 json_field("updatedAt", &EmailAccountDto::updated_at),
                                                 json_field("deletedAt", &EmailAccountDto::deleted_at)};
};

// A folder with its offline settings and its two counts. The model's row is inherited unchanged,
// so a rename in EmailFolder breaks the build here instead of silently changing a JSON key.
struct EmailFolderDto : calyra_core::models::email_folder::EmailFolder {
  // offlineLimit has to keep "none" apart from 0: none means the default limit, while 0 means
  // every message. Code that turns a missing limit into 0 would therefore ask for the whole
  // folder.
  static constexpr auto kJsonFields = std::tuple{json_field("id", &EmailFolderDto::id),
                                                 json_field("uuid", &EmailFolderDto::uuid),
                                                 json_field("accountId", &EmailFolderDto::account_id),
                                                 json_field("providerFolderId", &EmailFolderDto::provider_folder_id),
                                                 json_field("name", &EmailFolderDto::name),
                                                 json_field("kind", &EmailFolderDto::kind),
                                                 json_field("offlinePolicy", &EmailFolderDto::offline_policy),
                                                 json_field("offlineLimit", &EmailFolderDto::offline_limit),
                                                 json_field("position", &EmailFolderDto::position),
                                                 json_field("unreadCount", &EmailFolderDto::unread_count),
                                                 json_field("totalCount", &EmailFolderDto::total_count),
                                                 json_field("createdAt", &EmailFolderDto::created_at),
                                                 json_field("updatedAt", &EmailFolderDto::updated_at),
                                                 json_field("deletedAt", &EmailFolderDto::deleted_at)};
};

// One message as the lists and get_email_message answer it. It has both kinds of identity: id,
// accountId and folderId are the local ids the commands here take, while providerMessageId and
// providerThreadId are the provider's own and fit none of the message commands.
struct EmailMessageDto : calyra_core::models::email_message::EmailMessage {
  // Of the body only its status and size have keys, so a page of messages stays free of body text.
  // deletedAt matters to callers of get_email_message, which also answers deleted messages: it is
  // the field that tells them from live ones.
  static constexpr auto kJsonFields = std::tuple{json_field("id", &EmailMessageDto::id),
                                                 json_field("uuid", &EmailMessageDto::uuid),
                                                 json_field("accountId", &EmailMessageDto::account_id),
                                                 json_field("folderId", &EmailMessageDto::folder_id),
                                                 json_field("providerMessageId", &EmailMessageDto::provider_message_id),
                                                 json_field("providerThreadId", &EmailMessageDto::provider_thread_id),
                                                 json_field("subject", &EmailMessageDto::subject),
                                                 json_field("fromName", &EmailMessageDto::from_name),
                                                 json_field("fromAddr", &EmailMessageDto::from_addr),
                                                 json_field("toAddrs", &EmailMessageDto::to_addrs),
                                                 json_field("ccAddrs", &EmailMessageDto::cc_addrs),
                                                 json_field("sentAt", &EmailMessageDto::sent_at),
                                                 json_field("snippet", &EmailMessageDto::snippet),
                                                 json_field("isRead", &EmailMessageDto::is_read),
                                                 json_field("isStarred", &EmailMessageDto::is_starred),
                                                 json_field("hasAttachments", &EmailMessageDto::has_attachments),
                                                 json_field("bodyStatus", &EmailMessageDto::body_status),
                                                 json_field("bodySizeBytes", &EmailMessageDto::body_size_bytes),
                                                 json_field("createdAt", &EmailMessageDto::created_at),
                                                 json_field("updatedAt", &EmailMessageDto::updated_at),
                                                 json_field("deletedAt", &EmailMessageDto::deleted_at)};
};

// The model comes from the email_message namespace, not from one of its own. messageId ties the
// attachment to its message by local id, the same id list_email_attachments takes.
struct EmailAttachmentDto : calyra_core::models::email_message::EmailAttachment {
  // Describes the attachment by name, type and size; no key carries its bytes, so a listing costs
  // little however large the attachments are.
  static constexpr auto kJsonFields =
      std::tuple{json_field("id", &EmailAttachmentDto::id),
                 json_field("uuid", &EmailAttachmentDto::uuid),
                 json_field("messageId", &EmailAttachmentDto::message_id),
                 json_field("providerAttachmentId", &EmailAttachmentDto::provider_attachment_id),
                 json_field("filename", &EmailAttachmentDto::filename),
                 json_field("mime", &EmailAttachmentDto::mime),
                 json_field("sizeBytes", &EmailAttachmentDto::size_bytes),
                 json_field("createdAt", &EmailAttachmentDto::created_at),
                 json_field("updatedAt", &EmailAttachmentDto::updated_at),
                 json_field("deletedAt", &EmailAttachmentDto::deleted_at)};
};

// A draft, the one mail record here that carries its full text, since an editor has to load it
// again. Its reply fields are given to add_email_draft and are not among the parameters of
// update_email_draft_content, so an edit leaves them as they were.
struct EmailDraftDto : calyra_core::models::email_draft::EmailDraft {
  // The six keys from toAddrs to bodyHtml are the content that update_email_draft_content
  // replaces. The address lists are text holding a JSON array, "[]" when empty, so a reader has to
  // parse them a second time after parsing the record.
  static constexpr auto kJsonFields =
      std::tuple{json_field("id", &EmailDraftDto::id),
                 json_field("uuid", &EmailDraftDto::uuid),
                 json_field("accountId", &EmailDraftDto::account_id),
                 json_field("toAddrs", &EmailDraftDto::to_addrs),
                 json_field("ccAddrs", &EmailDraftDto::cc_addrs),
                 json_field("bccAddrs", &EmailDraftDto::bcc_addrs),
                 json_field("subject", &EmailDraftDto::subject),
                 json_field("bodyText", &EmailDraftDto::body_text),
                 json_field("bodyHtml", &EmailDraftDto::body_html),
                 json_field("replyKind", &EmailDraftDto::reply_kind),
                 json_field("inReplyToProviderMessageId", &EmailDraftDto::in_reply_to_provider_message_id),
                 json_field("inReplyToThreadId", &EmailDraftDto::in_reply_to_thread_id),
                 json_field("status", &EmailDraftDto::status),
                 json_field("sendError", &EmailDraftDto::send_error),
                 json_field("createdAt", &EmailDraftDto::created_at),
                 json_field("updatedAt", &EmailDraftDto::updated_at),
                 json_field("deletedAt", &EmailDraftDto::deleted_at)};
};

// Accounts and folders, by position, then id.
Answer<std::vector<EmailAccountDto>> list_email_accounts(const calyra_core::sql::Connection& db);
// Takes the account's local id, the "id" of EmailAccountDto, not its uuid.
Answer<std::vector<EmailFolderDto>> list_email_folders(const calyra_core::sql::Connection& db, std::int64_t account_id);
// Stores the policy and the limit (none: the default; 0: every message)
// unchanged; adds or removes no message.
Answer<std::monostate> set_email_folder_offline_policy(const calyra_core::sql::Connection& db, std::int64_t folder_id,
                                                       std::string policy, std::optional<std::int64_t> limit);
// A page of the folder's live messages, newest first. Offset and limit reach
// the query unchanged: limit 0 gives nothing, a negative limit everything
// from the offset on, a negative offset counts as 0.
Answer<std::vector<EmailMessageDto>> list_email_messages(const calyra_core::sql::Connection& db, std::int64_t folder_id,
                                                         std::int64_t offset, std::int64_t limit);
// A page from list_email_messages says nothing about how many messages there are, so a pager asks
// for the number separately. With 50 to a page, the third page is offset 100 and limit 50. The two
// calls are separate reads, so a change between them can make the number and the page disagree.
Answer<std::int64_t> count_email_messages(const calyra_core::sql::Connection& db, std::int64_t folder_id);
// The message, deleted or not.
Answer<EmailMessageDto> get_email_message(const calyra_core::sql::Connection& db, std::int64_t message_id);
// Needs the message's local id, so the message is read first; hasAttachments on its record tells
// whether the call is worth making.
Answer<std::vector<EmailAttachmentDto>> list_email_attachments(const calyra_core::sql::Connection& db,
                                                               std::int64_t message_id);
// Takes the wanted state instead of flipping the stored one, so sending the same call twice asks
// for the same result.
Answer<std::monostate> set_email_message_read(const calyra_core::sql::Connection& db, std::int64_t message_id,
                                              bool is_read);
// Kept apart from the read flag, so a caller changing the star need not know or send back the
// other flag.
Answer<std::monostate> set_email_message_starred(const calyra_core::sql::Connection& db, std::int64_t message_id,
                                                 bool is_starred);
// Both ids are plain 64-bit integers, so swapping message and folder still compiles; keep the
// message first. The target is the folder's local id, not its providerFolderId. The answer holds
// no record, so a caller that shows folderId has to read the message again.
Answer<std::monostate> move_email_message(const calyra_core::sql::Connection& db, std::int64_t message_id,
                                          std::int64_t target_folder_id);
// A deleted message leaves list_email_messages, which gives live ones, but get_email_message still
// answers it. An id held from before the deletion therefore goes on resolving.
Answer<std::monostate> delete_email_message(const calyra_core::sql::Connection& db, std::int64_t message_id);
// The account's live drafts, latest change first.
Answer<std::vector<EmailDraftDto>> list_email_drafts(const calyra_core::sql::Connection& db, std::int64_t account_id);
// A new draft (status "draft"; empty address lists "[]", an empty reply
// kind "new"); answers its local id.
Answer<std::int64_t> add_email_draft(const calyra_core::sql::Connection& db, std::int64_t account_id,
                                     std::string to_addrs, std::string cc_addrs, std::string bcc_addrs,
                                     std::string subject, std::string body_text, std::string body_html,
                                     std::string reply_kind, std::optional<std::string> in_reply_to_provider_message_id,
                                     std::optional<std::string> in_reply_to_thread_id);
// Replaces the six content columns; the status stays.
Answer<std::monostate> update_email_draft_content(const calyra_core::sql::Connection& db, std::int64_t draft_id,
                                                  std::string to_addrs, std::string cc_addrs, std::string bcc_addrs,
                                                  std::string subject, std::string body_text, std::string body_html);
// The draft drops out of list_email_drafts, which gives live drafts only. Takes the local id that
// add_email_draft answered.
Answer<std::monostate> delete_email_draft(const calyra_core::sql::Connection& db, std::int64_t draft_id);
// Takes no content, only the id, so pending edits have to be stored with
// update_email_draft_content before this call. Success carries no value; the record's status and
// sendError are the fields to read for the draft's state.
Answer<std::monostate> queue_email_draft_send(const calyra_core::sql::Connection& db, std::int64_t draft_id);

}  // namespace calyra_app_shared::local
