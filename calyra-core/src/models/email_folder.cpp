/*
 * Reads mail folders from the email_folders table and changes one thing about them, how they are
 * kept offline. Rows come back through select_from and from_row, and the unread and total counts
 * are taken as stored, not computed from the messages.
 */
#include "calyra_core/models/email_folder.h"

#include "models/model_support.h"

namespace calyra_core::models::email_folder {
namespace {

EmailFolder from_row(const sql::Row& r) {
  return EmailFolder{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .account_id = r.get<std::int64_t>("account_id"),
      .provider_folder_id = r.get<std::string>("provider_folder_id"),
      .name = r.get<std::string>("name"),
      .kind = r.get<std::string>("kind"),
      .offline_policy = r.get<std::string>("offline_policy"),
      .offline_limit = r.get<std::optional<std::int64_t>>("offline_limit"),
      .position = r.get<std::int64_t>("position"),
      .unread_count = r.get<std::int64_t>("unread_count"),
      .total_count = r.get<std::int64_t>("total_count"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string(
             "SELECT id, uuid, account_id, provider_folder_id, name, kind, offline_policy, offline_limit, "
             "position, unread_count, total_count, created_at, updated_at, deleted_at FROM email_folders ")
      .append(rest);
}

}  // namespace

// Orders by position and then by id, so folders with equal positions keep a fixed order between
// calls.
CoreResult<std::vector<EmailFolder>> list_for_account(const sql::Connection& conn, std::int64_t account_id) {
  return conn.query_map(select_from("WHERE account_id = ?1 AND deleted_at IS NULL ORDER BY position ASC, id ASC"),
                        {account_id}, from_row);
}

// Finds a folder by id even when its deleted_at is set, which list_for_account would skip.
CoreResult<EmailFolder> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<void> set_offline_policy(const sql::Connection& conn, std::int64_t id, std::string_view offline_policy,
                                    std::optional<std::int64_t> offline_limit, std::string_view ts) {
  // Policy and limit are replaced together. An empty offline_limit stores NULL over the old
  // number, so a caller changing just the policy must pass the current limit again to keep it.
  return detail::write(conn,
                       "UPDATE email_folders SET offline_policy = ?1, offline_limit = ?2, "
                       "updated_at = ?4 WHERE id = ?3",
                       {offline_policy, offline_limit, id, ts});
}

}  // namespace calyra_core::models::email_folder
