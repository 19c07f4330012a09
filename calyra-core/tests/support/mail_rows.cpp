/*
 * Inserts mail rows with plain SQL and fills in the fields a test does not choose, such as uuids
 * and the provider's own ids. The four inserts share one helper, which records an SQL error and
 * aborts, so callers use the returned id unchecked. Rows are built from the top down, as a folder
 * takes its account's id, a message both, and an attachment its message's.
 */
#include "support/mail_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "calyra_core/uuid.h"

namespace calyra_core::testing {
namespace {

std::int64_t insert_or_die(const sql::Connection& conn, std::string_view statement, sql::Params params) {
  auto r = conn.execute(statement, params);
  if (!r) {
    ADD_FAILURE() << r.error().display();
    std::abort();
  }
  // Must follow the insert directly: another insert on this connection would change the answer.
  return conn.last_insert_rowid();
}

}  // namespace

std::int64_t insert_email_account(const sql::Connection& conn, std::string_view email_address,
                                  std::int64_t position) {
  return insert_or_die(conn,
                       "INSERT INTO email_accounts (uuid, provider, email_address, position) "
                       "VALUES (?1, 'gmail', ?2, ?3)",
                       {new_uuid(), email_address, position});
}

std::int64_t insert_email_folder(const sql::Connection& conn, std::int64_t account_id, std::string_view name,
                                 std::int64_t position) {
  // ?3 is used twice, so a folder named "Work" also gets "Work" as its provider id.
  return insert_or_die(conn,
                       "INSERT INTO email_folders (uuid, account_id, provider_folder_id, name, position, "
                       "offline_policy) VALUES (?1, ?2, ?3, ?3, ?4, 'offline')",
                       {new_uuid(), account_id, name, position});
}

std::int64_t insert_email_message(const sql::Connection& conn, std::int64_t account_id, std::int64_t folder_id,
                                  std::string_view sent_at) {
  // One count for the whole process, not per database: calls give msg-0, msg-1 and so on, so a
  // test cannot count on a given number.
  static std::atomic<int> next{0};
  return insert_or_die(conn,
                       "INSERT INTO email_messages (uuid, account_id, folder_id, provider_message_id, sent_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5)",
                       {new_uuid(), account_id, folder_id, "msg-" + std::to_string(next++), sent_at});
}

std::int64_t insert_email_attachment(const sql::Connection& conn, std::int64_t message_id,
                                     std::string_view filename) {
  return insert_or_die(conn,
                       "INSERT INTO email_attachments (uuid, message_id, provider_attachment_id, filename) "
                       "VALUES (?1, ?2, ?3, ?3)",
                       {new_uuid(), message_id, filename});
}

}  // namespace calyra_core::testing
