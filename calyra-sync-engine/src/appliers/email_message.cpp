// Mail messages, their attachments, and drafts (the outbox too).
#include <array>

#include "try.h"
#include "calyra_sync_engine/appliers/email.h"

namespace calyra_sync_engine::email {
namespace {

using calyra_core::parse::i64_member;
using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_string_value;
using calyra_core::parse::string_member;
using calyra_core::util::exists;

// A create names its account, folder or message live or deleted: under a
// deleted one it is stored and then tombstoned as that delete leaves what it
// finds, so that it ends the same as where the create came first.
constexpr std::string_view kAccount = "SELECT id FROM email_accounts WHERE uuid = ?1";
constexpr std::string_view kFolder = "SELECT id FROM email_folders WHERE uuid = ?1";

// ---- messages

EngineResult<void> create_message(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  // The row is looked up by uuid whether live or tombstoned, so a create that arrives again
  // neither overwrites later edits nor brings a deleted message back.
  LET(found, exists(conn, "SELECT 1 FROM email_messages WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(account_id, resolve_id(conn, kAccount, string_member(obj, "account_uuid")));
  // Without a stored account there is no account_id for the row, so the create ends without an
  // error and without writing; an unknown folder below ends it the same way.
  if (!account_id) return {};
  LET(folder_id, resolve_id(conn, kFolder, string_member(obj, "folder_uuid")));
  if (!folder_id) return {};
  // The live message already stored for this provider id stays as it is, so
  // that the unique index over live rows never fails inside a pull.
  const std::string provider_id = text_or(obj, "provider_message_id", "");
  // Only live rows of the same account count, and the folder plays no part. Once the earlier row
  // for a provider id is tombstoned, a create with a new uuid may store that id again.
  LET(duplicate, conn.query_opt("SELECT 1 FROM email_messages WHERE account_id = ?1 AND provider_message_id = ?2 AND "
                                 "deleted_at IS NULL",
                                 {*account_id, provider_id}));
  if (duplicate) return {};
  // created_at keeps the time the value carries and falls back to ts, while updated_at is the
  // operation's own ts in either case. An absent address list is stored as "[]", an empty JSON
  // array, and an absent body size as NULL.
  TRY(run(conn,
             "INSERT INTO email_messages (uuid, account_id, folder_id, provider_message_id, provider_thread_id, "
             "subject, from_name, from_addr, to_addrs, cc_addrs, sent_at, snippet, is_read, is_starred, "
             "has_attachments, body_status, body_size_bytes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
             "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)",
             {uuid, *account_id, *folder_id, provider_id, text_or(obj, "provider_thread_id", ""),
              text_or(obj, "subject", ""), text_or(obj, "from_name", ""), text_or(obj, "from_addr", ""),
              text_or(obj, "to_addrs", "[]"), text_or(obj, "cc_addrs", "[]"), text_or(obj, "sent_at", ""),
              text_or(obj, "snippet", ""), flag_or(obj, "is_read", false), flag_or(obj, "is_starred", false),
              flag_or(obj, "has_attachments", false), text_or(obj, "body_status", "pending"),
              or_null(i64_member(obj, "body_size_bytes")), text_or(obj, "created_at", ts), ts}));
  // Must run after the INSERT, as the SELECT starts from the new row. Its uuid and deleted_at
  // pairs stand in the order of the appliers in the list, account before folder, so a change to
  // one needs the same change to the other.
  return follow_deleted_parents(conn,
                                "SELECT a.uuid, a.deleted_at, f.uuid, f.deleted_at FROM email_messages m JOIN email_accounts a ON "
                                "a.id = m.account_id JOIN email_folders f ON f.id = m.folder_id WHERE m.uuid = ?1",
                                uuid, {apply_email_account, apply_email_folder});
}

EngineResult<void> set_is_read(SqlConn& conn, const FieldUpdate& u) {
  return set_flag(conn, "UPDATE email_messages SET is_read = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_is_starred(SqlConn& conn, const FieldUpdate& u) {
  return set_flag(conn, "UPDATE email_messages SET is_starred = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// An unusable snippet empties it.
EngineResult<void> set_snippet(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE email_messages SET snippet = ?1, updated_at = ?2 WHERE uuid = ?3", u, "");
}

// A move to a folder of another account is not refused. Into a deleted
// folder the message goes with it, as where the folder's delete came second.
EngineResult<void> move_message(SqlConn& conn, const FieldUpdate& u) {
  LET(folder, parse_string_value(u.value));
  // A value that is no string is passed on as a null pointer, and an unknown uuid finds no id;
  // either way the message stays in its folder and its updated_at is not touched.
  LET(folder_id, resolve_id(conn, kFolder, folder ? &*folder : nullptr));
  if (!folder_id) return {};
  TRY(run(conn, "UPDATE email_messages SET folder_id = ?1, updated_at = ?2 WHERE uuid = ?3",
          {*folder_id, u.ts, u.uuid}));
  // Reads the folder through the message's folder_id, so the UPDATE must come first or the old
  // folder would be tested. The account is left out because a move does not change it.
  return follow_deleted_parents(conn,
                                "SELECT f.uuid, f.deleted_at FROM email_messages m JOIN email_folders f ON f.id = "
                                "m.folder_id WHERE m.uuid = ?1",
                                u.uuid, {apply_email_folder});
}

// Writes both body columns from one object, so they change together under one time. A key absent
// from the object resets its column: an empty object gives "pending" and a NULL size, not the
// former values.
EngineResult<void> set_body_state(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  return run(conn, "UPDATE email_messages SET body_status = ?1, body_size_bytes = ?2, updated_at = ?3 WHERE uuid = ?4",
             {text_or(obj, "body_status", "pending"), or_null(i64_member(obj, "body_size_bytes")), u.ts, u.uuid});
}

// The message's live attachments first, then the message.
EngineResult<void> delete_message(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // The earliest delete wins in both statements: for a row tombstoned at 10:05, a delete at 10:00
  // still matches and one at 10:10 does not. The subquery finds the message in whatever state it
  // is, so attachments are reached even when the message is already tombstoned.
  return run_all(
      conn,
      {
          "UPDATE email_attachments SET " TOMBSTONE_TIMES("email_attachments", "email_attachment", "?1") " WHERE "
          "(deleted_at IS NULL OR deleted_at > ?1) AND message_id IN (SELECT id FROM email_messages WHERE uuid = ?2)",
          "UPDATE email_messages SET " TOMBSTONE_TIMES("email_messages", "email_message", "?1") " WHERE uuid = ?2 AND "
          "(deleted_at IS NULL OR deleted_at > ?1)",
      },
      {ts, uuid});
}

// The names are those the operations use, not columns: body_state covers two columns, and
// folder_uuid is resolved to folder_id. The folder_uuid entry must match the name given to the
// stale move in update_email_message.
constexpr auto kMessageArms = std::to_array<FieldArm>({
    {"is_read", set_is_read},
    {"is_starred", set_is_starred},
    {"snippet", set_snippet},
    {"folder_uuid", move_message},
    {"body_state", set_body_state},
});

// ---- attachments

EngineResult<void> create_attachment(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM email_attachments WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(message_id, resolve_id(conn, "SELECT id FROM email_messages WHERE uuid = ?1", string_member(obj, "message_uuid")));
  if (!message_id) return {};
  // Unlike a message's body size, an absent attachment size is stored as 0, not NULL.
  TRY(run(conn,
          "INSERT INTO email_attachments (uuid, message_id, provider_attachment_id, filename, mime, size_bytes, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          {uuid, *message_id, text_or(obj, "provider_attachment_id", ""), text_or(obj, "filename", ""),
           text_or(obj, "mime", ""), i64_member(obj, "size_bytes").value_or(0), ts}));
  // Say the message was deleted at 09:00 and this create comes in afterwards: the message's delete
  // for 09:00 skips the message, whose deleted_at is not later than that, and tombstones the new
  // attachment, which is still live.
  return follow_deleted_parents(conn,
                                "SELECT m.uuid, m.deleted_at FROM email_attachments t JOIN email_messages m ON m.id = "
                                "t.message_id WHERE t.uuid = ?1",
                                uuid, {apply_email_message});
}

// ---- drafts

EngineResult<void> create_draft(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM email_drafts WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(account_id, resolve_id(conn, kAccount, string_member(obj, "account_uuid")));
  if (!account_id) return {};
  // The reply kind and the two in_reply_to ids are set here alone; neither draft setter writes
  // them. Those ids and send_error are NULL when absent, whereas the addresses, subject and bodies
  // get an empty default.
  TRY(run(conn,
             "INSERT INTO email_drafts (uuid, account_id, to_addrs, cc_addrs, bcc_addrs, subject, body_text, "
             "body_html, reply_kind, in_reply_to_provider_message_id, in_reply_to_thread_id, status, send_error, "
             "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
             {uuid, *account_id, text_or(obj, "to_addrs", "[]"), text_or(obj, "cc_addrs", "[]"),
              text_or(obj, "bcc_addrs", "[]"), text_or(obj, "subject", ""), text_or(obj, "body_text", ""),
              text_or(obj, "body_html", ""), text_or(obj, "reply_kind", "new"),
              text_or_null(obj, "in_reply_to_provider_message_id"), text_or_null(obj, "in_reply_to_thread_id"),
              text_or(obj, "status", "draft"), text_or_null(obj, "send_error"), ts}));
  return follow_deleted_parents(conn,
                                "SELECT a.uuid, a.deleted_at FROM email_drafts d JOIN email_accounts a ON a.id = d.account_id "
                                "WHERE d.uuid = ?1",
                                uuid, {apply_email_account});
}

// Replaces the whole content at once: a value holding just a subject also clears both bodies and
// resets the address lists to "[]". Status and send_error are left alone, so an edit does not
// disturb the send state.
EngineResult<void> set_content(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  return run(conn,
             "UPDATE email_drafts SET to_addrs = ?1, cc_addrs = ?2, bcc_addrs = ?3, subject = ?4, body_text = ?5, "
             "body_html = ?6, updated_at = ?7 WHERE uuid = ?8",
             {text_or(obj, "to_addrs", "[]"), text_or(obj, "cc_addrs", "[]"), text_or(obj, "bcc_addrs", "[]"),
              text_or(obj, "subject", ""), text_or(obj, "body_text", ""), text_or(obj, "body_html", ""), u.ts, u.uuid});
}

// Status and error are replaced together, so a value without send_error clears the former error to
// NULL, and one without a status puts the draft back to "draft".
EngineResult<void> set_send_state(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  return run(conn, "UPDATE email_drafts SET status = ?1, send_error = ?2, updated_at = ?3 WHERE uuid = ?4",
             {text_or(obj, "status", "draft"), text_or_null(obj, "send_error"), u.ts, u.uuid});
}

constexpr auto kDraftArms = std::to_array<FieldArm>({
    {"content", set_content},
    {"send_state", set_send_state},
});

// A move into a folder deleted before it (or after it, with no move
// between) that lost to a later move still takes the message with the
// folder.
EngineResult<void> update_email_message(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                        std::string_view ts) {
  // Static because kStale keeps its address. The path "$" says that the value of a folder_uuid
  // update is itself the folder's uuid, as move_message reads it.
  static const std::string kStaleTarget =
      stale_move_target_sql("email_message", "email_folders", "$", "'folder_uuid'");
  static const StaleMove kStale{"folder_uuid", &kStaleTarget, delete_message};
  return apply_update(conn, Gate::Standard, "email_message", kMessageArms, kStale, uuid, field, value, ts);
}

EngineResult<void> delete_email_attachment(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE email_attachments SET " TOMBSTONE_TIMES("email_attachments", "email_attachment", "?1") " WHERE "
             "uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
             {ts, uuid});
}

// No draft field moves a draft to another parent, so this takes the form of apply_update without a
// stale move and names the query for the row's updated_at instead.
EngineResult<void> update_email_draft(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                      std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM email_drafts WHERE uuid = ?1", Gate::Standard, "email_draft",
                      kDraftArms, uuid, field, value, ts);
}

// The condition lets an earlier delete replace a later one's time, so the time kept does not
// depend on which arrives first. An unknown uuid matches no row and changes nothing.
EngineResult<void> delete_email_draft(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE email_drafts SET " TOMBSTONE_TIMES("email_drafts", "email_draft", "?1") " WHERE uuid = ?2 AND "
             "(deleted_at IS NULL OR deleted_at > ?1)",
             {ts, uuid});
}

}  // namespace

EngineResult<void> apply_email_message(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts) {
  return apply_op(conn, "email_message", {create_message, update_email_message, delete_message}, uuid, op, field, value,
                  ts);
}

// With ignore_update in the update place, an attachment changes only through its own create and
// delete or with its message's delete.
EngineResult<void> apply_email_attachment(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                          OptText value, std::string_view ts) {
  return apply_op(conn, "email_attachment", {create_attachment, ignore_update, delete_email_attachment}, uuid, op,
                  field, value, ts);
}

EngineResult<void> apply_email_draft(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                     OptText value, std::string_view ts) {
  return apply_op(conn, "email_draft", {create_draft, update_email_draft, delete_email_draft}, uuid, op, field, value,
                  ts);
}

}  // namespace calyra_sync_engine::email
