/*
 * Reads messages and their attachments, and changes a message's flags, folder and deletion mark.
 * Messages go through select_from and message_from_row, while attachments have a query and a
 * mapping of their own. Deletion is a mark in deleted_at on both tables, which the lists and the
 * count filter on and get does not. Each change takes its time from the caller as ts and writes it
 * to updated_at.
 */
#include "calyra_core/models/email_message.h"

#include "models/model_support.h"

namespace calyra_core::models::email_message {
namespace {

EmailMessage message_from_row(const sql::Row& r) {
  return EmailMessage{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .account_id = r.get<std::int64_t>("account_id"),
      .folder_id = r.get<std::int64_t>("folder_id"),
      .provider_message_id = r.get<std::string>("provider_message_id"),
      .provider_thread_id = r.get<std::string>("provider_thread_id"),
      .subject = r.get<std::string>("subject"),
      .from_name = r.get<std::string>("from_name"),
      .from_addr = r.get<std::string>("from_addr"),
      .to_addrs = r.get<std::string>("to_addrs"),
      .cc_addrs = r.get<std::string>("cc_addrs"),
      .sent_at = r.get<std::string>("sent_at"),
      .snippet = r.get<std::string>("snippet"),
      .is_read = r.get<bool>("is_read"),
      .is_starred = r.get<bool>("is_starred"),
      .has_attachments = r.get<bool>("has_attachments"),
      .body_status = r.get<std::string>("body_status"),
      .body_size_bytes = r.get<std::optional<std::int64_t>>("body_size_bytes"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

// Reads by name the columns that list_attachments selects, so a new field has to be added in both
// places.
EmailAttachment attachment_from_row(const sql::Row& r) {
  return EmailAttachment{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .message_id = r.get<std::int64_t>("message_id"),
      .provider_attachment_id = r.get<std::string>("provider_attachment_id"),
      .filename = r.get<std::string>("filename"),
      .mime = r.get<std::string>("mime"),
      .size_bytes = r.get<std::int64_t>("size_bytes"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string(
             "SELECT id, uuid, account_id, folder_id, provider_message_id, provider_thread_id, subject, from_name, "
             "from_addr, to_addrs, cc_addrs, sent_at, snippet, is_read, is_starred, has_attachments, body_status, "
             "body_size_bytes, created_at, updated_at, deleted_at FROM email_messages ")
      .append(rest);
}

}  // namespace

// Returns one page, newest sent first. The id tie-break matters for paging: without it, messages
// with the same sent_at could change places between two calls and be repeated or missed. With
// offset 100 and limit 50 the page holds the 101st to 150th messages. The SQL takes limit as ?2
// and offset as ?3, the reverse of the parameter order.
CoreResult<std::vector<EmailMessage>> list_for_folder(const sql::Connection& conn, std::int64_t folder_id,
                                                      std::int64_t offset, std::int64_t limit) {
  return conn.query_map(select_from("WHERE folder_id = ?1 AND deleted_at IS NULL "
                                    "ORDER BY sent_at DESC, id DESC LIMIT ?2 OFFSET ?3"),
                        {folder_id, limit, offset}, message_from_row);
}

// Uses the same condition as list_for_folder, so the number matches what paging through the folder
// yields. A change to one filter belongs in the other too.
CoreResult<std::int64_t> count_in_folder(const sql::Connection& conn, std::int64_t folder_id) {
  return conn.query_row<std::int64_t>(
      "SELECT COUNT(*) FROM email_messages WHERE folder_id = ?1 AND deleted_at IS NULL", {folder_id});
}

CoreResult<EmailMessage> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, message_from_row);
}

// Sets the flag to the given value instead of toggling it, so repeating a call leaves is_read the
// same, though updated_at takes the new ts.
CoreResult<void> set_read(const sql::Connection& conn, std::int64_t id, bool is_read, std::string_view ts) {
  return detail::write(conn, "UPDATE email_messages SET is_read = ?1, updated_at = ?3 WHERE id = ?2",
                       {is_read, id, ts});
}

CoreResult<void> set_starred(const sql::Connection& conn, std::int64_t id, bool is_starred, std::string_view ts) {
  return detail::write(conn,
                       "UPDATE email_messages SET is_starred = ?1, updated_at = ?3 WHERE id = ?2",
                       {is_starred, id, ts});
}

// Attachments refer to the message by its id, not to a folder, so they follow it without any
// update of their own.
CoreResult<void> move_to_folder(const sql::Connection& conn, std::int64_t id, std::int64_t folder_id,
                                std::string_view ts) {
  return detail::write(conn,
                       "UPDATE email_messages SET folder_id = ?1, updated_at = ?3 WHERE id = ?2",
                       {folder_id, id, ts});
}

// Marks the live attachments and then the message, with both statements sharing ?1 as the message
// id and ?2 as the time. A message with three live attachments ends up with four rows carrying the
// same ts. An attachment deleted earlier keeps its own time, because the deleted_at condition
// skips it.
CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::write_all(
      conn,
      {"UPDATE email_attachments SET deleted_at = ?2, updated_at = ?2 "
       "WHERE message_id = ?1 AND deleted_at IS NULL",
       "UPDATE email_messages SET deleted_at = ?2, updated_at = ?2 "
       "WHERE id = ?1 AND deleted_at IS NULL"},
      {id, ts});
}

CoreResult<std::vector<EmailAttachment>> list_attachments(const sql::Connection& conn, std::int64_t message_id) {
  return conn.query_map(
      "SELECT id, uuid, message_id, provider_attachment_id, filename, mime, size_bytes, created_at, updated_at, "
      "deleted_at FROM email_attachments WHERE message_id = ?1 AND deleted_at IS NULL ORDER BY id ASC",
      {message_id}, attachment_from_row);
}

}  // namespace calyra_core::models::email_message
