// Test fixtures for the local mail store. Mail accounts, folders, messages
// and attachments only ever arrive from the server, so tests insert them with
// SQL. Each function returns the new row's id and aborts the test program on
// an SQL error.
#pragma once

#include <cstdint>
#include <string_view>

#include "calyra_core/sqlite.h"

namespace calyra_core::testing {

std::int64_t insert_email_account(const sql::Connection& conn, std::string_view email_address,
                                  std::int64_t position = 0);
std::int64_t insert_email_folder(const sql::Connection& conn, std::int64_t account_id, std::string_view name,
                                 std::int64_t position = 0);
// A message in the folder with `sent_at` ("" for none) and the provider id
// "msg-<n>", unique per call.
std::int64_t insert_email_message(const sql::Connection& conn, std::int64_t account_id, std::int64_t folder_id,
                                  std::string_view sent_at);
std::int64_t insert_email_attachment(const sql::Connection& conn, std::int64_t message_id,
                                     std::string_view filename);

}  // namespace calyra_core::testing
