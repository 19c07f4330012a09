/*
 * Stores mail drafts in the email_drafts table and carries them through editing, status changes
 * and soft deletion. Content and status are written by separate statements, so update leaves
 * status and send_error as they were and set_status leaves the text alone. The caller supplies the
 * time of each change as ts. Deleted drafts stay in the table: list_for_account filters them out,
 * while get still returns them.
 */
#include "calyra_core/models/email_draft.h"

#include "calyra_core/uuid.h"
#include "models/model_support.h"

namespace calyra_core::models::email_draft {
namespace {

EmailDraft from_row(const sql::Row& r) {
  return EmailDraft{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .account_id = r.get<std::int64_t>("account_id"),
      .to_addrs = r.get<std::string>("to_addrs"),
      .cc_addrs = r.get<std::string>("cc_addrs"),
      .bcc_addrs = r.get<std::string>("bcc_addrs"),
      .subject = r.get<std::string>("subject"),
      .body_text = r.get<std::string>("body_text"),
      .body_html = r.get<std::string>("body_html"),
      .reply_kind = r.get<std::string>("reply_kind"),
      .in_reply_to_provider_message_id = r.get<std::optional<std::string>>("in_reply_to_provider_message_id"),
      .in_reply_to_thread_id = r.get<std::optional<std::string>>("in_reply_to_thread_id"),
      .status = r.get<std::string>("status"),
      .send_error = r.get<std::optional<std::string>>("send_error"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string(
             "SELECT id, uuid, account_id, to_addrs, cc_addrs, bcc_addrs, subject, body_text, body_html, "
             "reply_kind, in_reply_to_provider_message_id, in_reply_to_thread_id, status, send_error, "
             "created_at, updated_at, deleted_at FROM email_drafts ")
      .append(rest);
}

// An address list as stored: the caller's JSON text, or "[]" for none.
std::string_view address_list(const std::string& addrs) { return addrs.empty() ? "[]" : std::string_view(addrs); }

}  // namespace

// The INSERT names neither status, send_error nor the timestamps, so a new draft starts with
// whatever the table gives those columns.
CoreResult<std::int64_t> add(const sql::Connection& conn, const NewEmailDraft& draft) {
  // An empty reply_kind is stored as "new". The explicit string_view keeps both branches views;
  // with a plain std::string there, the conditional would build a temporary string and leave
  // reply_kind dangling.
  std::string_view reply_kind = draft.reply_kind.empty() ? "new" : std::string_view(draft.reply_kind);
  return detail::insert(
      conn,
      "INSERT INTO email_drafts (uuid, account_id, to_addrs, cc_addrs, bcc_addrs, subject, body_text, body_html, "
      "reply_kind, in_reply_to_provider_message_id, in_reply_to_thread_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
      {new_uuid(), draft.account_id, address_list(draft.to_addrs), address_list(draft.cc_addrs),
       address_list(draft.bcc_addrs), draft.subject, draft.body_text, draft.body_html, reply_kind,
       draft.in_reply_to_provider_message_id, draft.in_reply_to_thread_id});
}

CoreResult<void> update(const sql::Connection& conn, std::int64_t id, const EmailDraftContent& content,
                        std::string_view ts) {
  // Values bind by number, not by their place in the text: id is ?7 and ts is ?8, although ?8
  // appears first. The reply fields are not rewritten, so a draft keeps the reply target it was
  // added with.
  return detail::write(conn,
                       "UPDATE email_drafts SET to_addrs = ?1, cc_addrs = ?2, bcc_addrs = ?3, subject = ?4, "
                       "body_text = ?5, body_html = ?6, updated_at = ?8 WHERE id = ?7",
                       {address_list(content.to_addrs), address_list(content.cc_addrs),
                        address_list(content.bcc_addrs), content.subject, content.body_text, content.body_html, id,
                        ts});
}

CoreResult<void> set_status(const sql::Connection& conn, std::int64_t id, std::string_view status,
                            const std::optional<std::string>& send_error, std::string_view ts) {
  // send_error is overwritten on each call, so passing no value clears the error left by an
  // earlier one.
  return detail::write(
      conn, "UPDATE email_drafts SET status = ?1, send_error = ?2, updated_at = ?4 WHERE id = ?3",
      {status, send_error, id, ts});
}

CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // The deleted_at condition keeps the first deletion time: a second call with a later ts matches
  // no row.
  return detail::write(conn,
                       "UPDATE email_drafts SET deleted_at = ?2, updated_at = ?2 "
                       "WHERE id = ?1 AND deleted_at IS NULL",
                       {id, ts});
}

CoreResult<EmailDraft> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<std::vector<EmailDraft>> list_for_account(const sql::Connection& conn, std::int64_t account_id) {
  // Both update and set_status write updated_at, so a status change also moves a draft to the
  // front. The column is text, so this order follows time only while the ts values share one
  // sortable format.
  return conn.query_map(
      select_from("WHERE account_id = ?1 AND deleted_at IS NULL ORDER BY updated_at DESC, id DESC"), {account_id},
      from_row);
}

}  // namespace calyra_core::models::email_draft
