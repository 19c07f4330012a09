// Mail accounts and folders.
#include <array>
#include <string>

#include "try.h"
#include "calyra_sync_engine/appliers/email.h"

namespace calyra_sync_engine::email {
namespace {

using calyra_core::parse::i64_member;
using calyra_core::parse::parse_obj;
using calyra_core::parse::string_member;
using calyra_core::util::exists;

// The two statements of a delete at ?1 that tombstone the messages whose
// `column` names the row ?2 of `owner` (an account or a folder), their
// attachments first, tombstoned messages' too. A row deleted already keeps
// the earlier delete's time (TOMBSTONE_TIMES).
#define MESSAGES_OF(column, owner)                                                                          \
  "UPDATE email_attachments SET " TOMBSTONE_TIMES("email_attachments", "email_attachment", "?1") " WHERE " \
  "(deleted_at IS NULL OR deleted_at > ?1) AND message_id IN (SELECT id FROM email_messages WHERE " column \
  " IN (SELECT id FROM " owner " WHERE uuid = ?2))",                                                        \
  "UPDATE email_messages SET " TOMBSTONE_TIMES("email_messages", "email_message", "?1") " WHERE "          \
  "(deleted_at IS NULL OR deleted_at > ?1) AND " column " IN (SELECT id FROM " owner " WHERE uuid = ?2)"

// ---- accounts

EngineResult<void> create_account(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  // The check below ignores deleted_at, so a create for a uuid already stored changes nothing: it
  // neither overwrites the account nor brings a tombstoned one back.
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM email_accounts WHERE uuid = ?1", uuid));
  if (found) return {};
  return run(conn,
             "INSERT INTO email_accounts (uuid, provider, email_address, display_name, status, position, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {uuid, text_or(obj, "provider", ""), text_or(obj, "email_address", ""), text_or(obj, "display_name", ""),
              text_or(obj, "status", "connected"), i64_member(obj, "position").value_or(0), ts});
}

// Passes no fallback value, unlike the display name below, which hands over an empty one.
EngineResult<void> set_status(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE email_accounts SET status = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// An unusable display name empties it.
EngineResult<void> set_display_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE email_accounts SET display_name = ?1, updated_at = ?2 WHERE uuid = ?3", u, "");
}

// The position is an integer, so it goes through the setter for numbers; like the other arms it
// also moves updated_at to the update's time.
EngineResult<void> set_account_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE email_accounts SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// Maps the field named by an update to its setter. The provider and the mail address have no arm,
// so in this code only the create writes them.
constexpr auto kAccountArms = std::to_array<FieldArm>({
    {"status", set_status},
    {"display_name", set_display_name},
    {"position", set_account_position},
});

// The children are reached whether the account is live or not, and the
// attachments through every message of the account, tombstoned ones too.
EngineResult<void> delete_account(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // ?1 is the delete's time and ?2 the account's uuid in every statement, so the order of the two
  // arguments matters. A row is touched if it is live or was tombstoned later than ?1: with a
  // delete at 5, a message tombstoned at 9 is reached and one tombstoned at 3 is left alone. An
  // account that is not stored matches nothing in any of the statements.
  return run_all(
      conn,
      {
          MESSAGES_OF("account_id", "email_accounts"),
          "UPDATE email_folders SET " TOMBSTONE_TIMES("email_folders", "email_folder", "?1") " WHERE "
          "(deleted_at IS NULL OR deleted_at > ?1) AND account_id IN (SELECT id FROM email_accounts WHERE uuid = ?2)",
          "UPDATE email_drafts SET " TOMBSTONE_TIMES("email_drafts", "email_draft", "?1") " WHERE "
          "(deleted_at IS NULL OR deleted_at > ?1) AND account_id IN (SELECT id FROM email_accounts WHERE uuid = ?2)",
          "UPDATE email_accounts SET " TOMBSTONE_TIMES("email_accounts", "email_account", "?1") " WHERE uuid = ?2 "
          "AND (deleted_at IS NULL OR deleted_at > ?1)",
      },
      {ts, uuid});
}

// ---- folders

EngineResult<void> delete_folder_rows(SqlConn& conn, std::string_view uuid, std::string_view ts);

// Stores a folder only if its account is known here, then lets a deletion of that account take
// effect on it.
EngineResult<void> create_folder(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM email_folders WHERE uuid = ?1", uuid));
  // A folder already stored, tombstoned or not, is left as it is, and its account is not looked at
  // again.
  if (found) return {};
  // Under a deleted account the folder is stored, then tombstoned as the
  // account's delete leaves its folders.
  LET(account_id, resolve_id(conn, "SELECT id FROM email_accounts WHERE uuid = ?1", string_member(obj, "account_uuid")));
  // Without an account row there is no id to put in account_id; the create stores nothing and
  // still reports success.
  if (!account_id) return {};
  // An absent offline_limit is stored as NULL, which keeps "no limit given" apart from 0, while
  // absent position and counts become 0.
  TRY(run(conn,
             "INSERT INTO email_folders (uuid, account_id, provider_folder_id, name, kind, offline_policy, "
             "offline_limit, position, unread_count, total_count, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
             {uuid, *account_id, text_or(obj, "provider_folder_id", ""), text_or(obj, "name", ""),
              text_or(obj, "kind", "user"), text_or(obj, "offline_policy", "online"),
              or_null(i64_member(obj, "offline_limit")), i64_member(obj, "position").value_or(0),
              i64_member(obj, "unread_count").value_or(0), i64_member(obj, "total_count").value_or(0), ts}));
  // Must come after the insert, because the query reaches the account through the new folder's own
  // row. It returns the account's uuid and deletion time, and the account applier is given to
  // match that one parent.
  return follow_deleted_parents(conn,
                                "SELECT a.uuid, a.deleted_at FROM email_folders f JOIN email_accounts a ON a.id = f.account_id "
                                "WHERE f.uuid = ?1",
                                uuid, {apply_email_account});
}

// Changes the name only; provider_folder_id, which is stored beside it, is not touched.
EngineResult<void> set_folder_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE email_folders SET name = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_folder_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE email_folders SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// Both counts are written on each update, and a missing one becomes 0 instead of keeping its old
// value: an object with only unread_count 3 stores 3 and 0.
EngineResult<void> set_counts(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  return run(conn, "UPDATE email_folders SET unread_count = ?1, total_count = ?2, updated_at = ?3 WHERE uuid = ?4",
             {i64_member(obj, "unread_count").value_or(0), i64_member(obj, "total_count").value_or(0), u.ts, u.uuid});
}

// Policy and limit are one setting and are replaced together. An object with only offline_limit 50
// also sets the policy back to "online", and one without a limit clears it to NULL.
EngineResult<void> set_offline_policy(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  return run(conn, "UPDATE email_folders SET offline_policy = ?1, offline_limit = ?2, updated_at = ?3 WHERE uuid = ?4",
             {text_or(obj, "offline_policy", "online"), or_null(i64_member(obj, "offline_limit")), u.ts, u.uuid});
}

// The account, provider_folder_id and kind have no arm here, so an update cannot move a folder to
// another account through this table.
constexpr auto kFolderArms = std::to_array<FieldArm>({
    {"name", set_folder_name},
    {"position", set_folder_position},
    {"counts", set_counts},
    {"offline_policy", set_offline_policy},
});

// Gives the message applier the shape reach_moved_away calls. Going through the applier, and not a
// bare UPDATE, makes it the same delete a message would get by itself.
EngineResult<void> tombstone_message(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return apply_email_message(conn, uuid, "delete", std::nullopt, std::nullopt, ts);
}

// Drafts belong to the account, not to a folder, and stay. A message moved
// out of the folder after the delete's time goes too, as where the delete
// came first.
EngineResult<void> delete_folder(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // Built once, on the first call, since its text does not depend on the folder. The CASE picks
  // where a history row holds the folder's uuid: a create has no field and keeps it in the
  // folder_uuid member, while a folder_uuid update is the uuid itself.
  static const std::string kMovedAway = moved_under_deleted_sql(
      "email_message", "email_messages", "email_folders", "'folder_uuid'",
      "CASE WHEN h.field IS NULL THEN '$.folder_uuid' ELSE '$' END", "'folder_uuid'");
  // These statements find messages by their present folder only. With a delete of folder A at 5
  // arriving after a move from A to B at 8, the message already names B and is missed here; the
  // next step is there for it. That step gets the time but not the uuid, so the folder's own
  // tombstone has to be written first.
  TRY(delete_folder_rows(conn, uuid, ts));
  return reach_moved_away(conn, kMovedAway, ts, tombstone_message);
}

// Tombstones the attachments, the messages and then the folder itself, with ?1 the time and ?2 the
// uuid. The folder's uuid is matched whether or not it is live, so an earlier delete arriving late
// still reaches its messages.
EngineResult<void> delete_folder_rows(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run_all(
      conn,
      {
          MESSAGES_OF("folder_id", "email_folders"),
          "UPDATE email_folders SET " TOMBSTONE_TIMES("email_folders", "email_folder", "?1") " WHERE uuid = ?2 AND "
          "(deleted_at IS NULL OR deleted_at > ?1)",
      },
      {ts, uuid});
}

// The query hands apply_update the account's stored update time. It does not filter on deleted_at,
// so a tombstoned account's time is found too.
EngineResult<void> update_email_account(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                        std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM email_accounts WHERE uuid = ?1", Gate::Standard, "email_account",
                      kAccountArms, uuid, field, value, ts);
}

// Same path as for accounts, with the folder's own clock and arms; both use the standard gate.
EngineResult<void> update_email_folder(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                       std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM email_folders WHERE uuid = ?1", Gate::Standard, "email_folder",
                      kFolderArms, uuid, field, value, ts);
}

}  // namespace

// The handlers are given in the order create, update, delete. Besides direct calls, this function
// is handed to create_folder's parent check and to the mail family's settling, so a change to its
// delete affects those as well.
EngineResult<void> apply_email_account(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts) {
  return apply_op(conn, "email_account", {create_account, update_email_account, delete_account}, uuid, op, field, value,
                  ts);
}

// A delete through here runs both steps of delete_folder, the present messages and the moved ones,
// also when the settling of crossed moves applies it again.
EngineResult<void> apply_email_folder(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts) {
  return apply_op(conn, "email_folder", {create_folder, update_email_folder, delete_folder}, uuid, op, field, value,
                  ts);
}

}  // namespace calyra_sync_engine::email
