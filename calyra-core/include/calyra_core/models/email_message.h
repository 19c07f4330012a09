// Mail messages and their attachment descriptions in the local mail store.
//
// Rows exist only for messages of folders kept "offline". They are created
// by applying the server's operations; locally the user only marks, stars,
// moves and deletes them. Bodies and attachment contents are never stored
// here: `body_status` says where the body's download stands.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::email_message {

// One row of `email_messages`.
struct EmailMessage {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t account_id = 0;
  std::int64_t folder_id = 0;
  std::string provider_message_id;  // unique per account among live rows
  std::string provider_thread_id;
  std::string subject;
  std::string from_name;
  std::string from_addr;
  std::string to_addrs;  // JSON array of "Name <addr>" strings
  std::string cc_addrs;
  std::string sent_at;  // "YYYY-MM-DD HH:MM:SS" or empty; the list's sort key
  std::string snippet;
  bool is_read = false;
  bool is_starred = false;
  bool has_attachments = false;
  std::string body_status;  // "pending", "available", "failed" or "truncated"
  std::optional<std::int64_t> body_size_bytes;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// One row of `email_attachments`.
struct EmailAttachment {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t message_id = 0;
  std::string provider_attachment_id;
  std::string filename;
  std::string mime;
  std::int64_t size_bytes = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// A page of the folder's live messages, newest first (sent_at, then id,
// descending; an empty sent_at sorts last). A negative `limit` returns every
// message from `offset` on.
CoreResult<std::vector<EmailMessage>> list_for_folder(const sql::Connection& conn, std::int64_t folder_id,
                                                      std::int64_t offset, std::int64_t limit);

// The number of live messages stored for the folder (never its server count).
CoreResult<std::int64_t> count_in_folder(const sql::Connection& conn, std::int64_t folder_id);

// The message with `id`, live or deleted; "Query returned no rows" when none.
CoreResult<EmailMessage> get(const sql::Connection& conn, std::int64_t id);

// Flag and folder writes on the row with `id`, live or deleted; no row
// changes nothing. The folder's account is not compared with the message's
// (callers refuse that); a folder id naming no row fails with SQLite's
// foreign-key error.
CoreResult<void> set_read(const sql::Connection& conn, std::int64_t id, bool is_read, std::string_view ts);
CoreResult<void> set_starred(const sql::Connection& conn, std::int64_t id, bool is_starred, std::string_view ts);
CoreResult<void> move_to_folder(const sql::Connection& conn, std::int64_t id, std::int64_t folder_id,
                                std::string_view ts);

// Soft-deletes the message and its live attachments in one transaction;
// nothing is blanked. A missing or already deleted message succeeds.
// (`delete` itself is a C++ keyword.)
CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// The message's live attachments by id.
CoreResult<std::vector<EmailAttachment>> list_attachments(const sql::Connection& conn, std::int64_t message_id);

}  // namespace calyra_core::models::email_message
