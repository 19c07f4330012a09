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
#include "calyra_core/models/email_account.h"
#include "calyra_core/models/email_draft.h"
#include "calyra_core/models/email_folder.h"
#include "calyra_core/models/email_message.h"

namespace app_lib::commands {

struct EmailAccountDto {
  std::int64_t id = 0;
  std::string uuid;
  std::string provider;
  std::string email_address;
  std::string display_name;
  std::string status;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static EmailAccountDto from(calyra_core::models::email_account::EmailAccount row);

  static constexpr auto kJsonFields = std::tuple{
      json_field("id", &EmailAccountDto::id),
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

struct EmailFolderDto {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t account_id = 0;
  std::string provider_folder_id;
  std::string name;
  std::string kind;
  std::string offline_policy;
  std::optional<std::int64_t> offline_limit;
  std::int64_t position = 0;
  std::int64_t unread_count = 0;
  std::int64_t total_count = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static EmailFolderDto from(calyra_core::models::email_folder::EmailFolder row);

  static constexpr auto kJsonFields = std::tuple{
      json_field("id", &EmailFolderDto::id),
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

struct EmailMessageDto {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t account_id = 0;
  std::int64_t folder_id = 0;
  std::string provider_message_id;
  std::string provider_thread_id;
  std::string subject;
  std::string from_name;
  std::string from_addr;
  std::string to_addrs;
  std::string cc_addrs;
  std::string sent_at;
  std::string snippet;
  bool is_read = false;
  bool is_starred = false;
  bool has_attachments = false;
  std::string body_status;
  std::optional<std::int64_t> body_size_bytes;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static EmailMessageDto from(calyra_core::models::email_message::EmailMessage row);

  static constexpr auto kJsonFields = std::tuple{
      json_field("id", &EmailMessageDto::id),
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

struct EmailAttachmentDto {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t message_id = 0;
  std::string provider_attachment_id;
  std::string filename;
  std::string mime;
  std::int64_t size_bytes = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static EmailAttachmentDto from(calyra_core::models::email_message::EmailAttachment row);

  static constexpr auto kJsonFields = std::tuple{
      json_field("id", &EmailAttachmentDto::id),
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

struct EmailDraftDto {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t account_id = 0;
  std::string to_addrs;
  std::string cc_addrs;
  std::string bcc_addrs;
  std::string subject;
  std::string body_text;
  std::string body_html;
  std::string reply_kind;
  std::optional<std::string> in_reply_to_provider_message_id;
  std::optional<std::string> in_reply_to_thread_id;
  std::string status;
  std::optional<std::string> send_error;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static EmailDraftDto from(calyra_core::models::email_draft::EmailDraft row);

  static constexpr auto kJsonFields = std::tuple{
      json_field("id", &EmailDraftDto::id),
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
