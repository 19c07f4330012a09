/*
 * Reads accounts from the email_accounts table and changes nothing in it. Both queries share the
 * column list in select_from and the mapping in from_row, and differ only in their WHERE and ORDER
 * BY text.
 */
#include "calyra_core/models/email_account.h"

namespace calyra_core::models::email_account {
namespace {

// Columns are looked up by name, so a field added here also needs its column in select_from.
EmailAccount from_row(const sql::Row& r) {
  return EmailAccount{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .provider = r.get<std::string>("provider"),
      .email_address = r.get<std::string>("email_address"),
      .display_name = r.get<std::string>("display_name"),
      .status = r.get<std::string>("status"),
      .position = r.get<std::int64_t>("position"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string(
             "SELECT id, uuid, provider, email_address, display_name, status, position, created_at, updated_at, "
             "deleted_at FROM email_accounts ")
      .append(rest);
}

}  // namespace

CoreResult<std::vector<EmailAccount>> list(const sql::Connection& conn) {
  return conn.query_map(select_from("WHERE deleted_at IS NULL ORDER BY position ASC, id ASC"), {}, from_row);
}

// Has no deleted_at condition, so unlike list it also finds a deleted account.
CoreResult<EmailAccount> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

}  // namespace calyra_core::models::email_account
