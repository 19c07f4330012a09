// Mail folders of the local mail store.
//
// Folder rows come only from the server's operations (names, counts and
// positions included); the one local edit is a folder's offline policy.
// Messages are stored as rows only for folders kept "offline"; an "online"
// folder is browsed live through the server and its counts come from there.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::email_folder {

// One row of `email_folders`.
struct EmailFolder {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t account_id = 0;
  std::string provider_folder_id;  // a Gmail label id or a Graph mail folder id
  std::string name;
  std::string kind;            // "inbox", "sent", "drafts", "trash", "spam", "archive", "all" or "user"
  std::string offline_policy;  // "offline" or "online"
  std::optional<std::int64_t> offline_limit;  // none: the application's default; 0: every message
  std::int64_t position = 0;
  std::int64_t unread_count = 0;  // the provider's counts, kept by the server
  std::int64_t total_count = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// The live folders of the account by position, then id (the account row
// itself is not read; an unknown account gives an empty list).
CoreResult<std::vector<EmailFolder>> list_for_account(const sql::Connection& conn, std::int64_t account_id);

// The folder with `id`, live or deleted; "Query returned no rows" when none.
CoreResult<EmailFolder> get(const sql::Connection& conn, std::int64_t id);

// Writes the policy and the limit (absent is NULL) on the row with `id`, live
// or not, in one statement. Neither value is checked.
CoreResult<void> set_offline_policy(const sql::Connection& conn, std::int64_t id, std::string_view offline_policy,
                                    std::optional<std::int64_t> offline_limit, std::string_view ts);

}  // namespace calyra_core::models::email_folder
