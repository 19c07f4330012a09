// Mail accounts of the local mail store.
//
// Accounts are connected on the server; their rows are created, changed and
// deleted only by applying the server's operations, so this module only reads
// them. Provider tokens and sync cursors never reach the local database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::email_account {

// One row of `email_accounts`.
struct EmailAccount {
  std::int64_t id = 0;
  std::string uuid;
  std::string provider;  // "gmail" or "outlook"
  std::string email_address;
  std::string display_name;
  std::string status;  // "connected", "auth_error" or "disconnected"
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// Every live account by position, then id.
CoreResult<std::vector<EmailAccount>> list(const sql::Connection& conn);

// The account with `id`, live or deleted; "Query returned no rows" when none.
CoreResult<EmailAccount> get(const sql::Connection& conn, std::int64_t id);

}  // namespace calyra_core::models::email_account
