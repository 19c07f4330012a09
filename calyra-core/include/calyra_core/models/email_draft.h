// Mail drafts, which are also the outbox.
//
// A draft's `status` follows it from composing to sending: "draft" when
// added, "queued" when the user sends it, then "sending", "sent" or "failed"
// as the server's mail service reports (those arrive as remote operations).
// The store enforces no order of states. Address lists are JSON arrays kept
// as the caller gives them; only an empty text becomes "[]".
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

namespace calyra_core::models::email_draft {

// One row of `email_drafts`.
struct EmailDraft {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t account_id = 0;
  std::string to_addrs;
  std::string cc_addrs;
  std::string bcc_addrs;
  std::string subject;
  std::string body_text;
  std::string body_html;
  std::string reply_kind;  // "new", "reply", "reply_all" or "forward"
  std::optional<std::string> in_reply_to_provider_message_id;
  std::optional<std::string> in_reply_to_thread_id;
  std::string status;  // "draft", "queued", "sending", "sent" or "failed"
  std::optional<std::string> send_error;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// What a new draft is made of.
struct NewEmailDraft {
  std::int64_t account_id = 0;
  std::string to_addrs;
  std::string cc_addrs;
  std::string bcc_addrs;
  std::string subject;
  std::string body_text;
  std::string body_html;
  std::string reply_kind;  // empty means "new"
  std::optional<std::string> in_reply_to_provider_message_id;
  std::optional<std::string> in_reply_to_thread_id;
};

// What an edit of a draft replaces.
struct EmailDraftContent {
  std::string to_addrs;
  std::string cc_addrs;
  std::string bcc_addrs;
  std::string subject;
  std::string body_text;
  std::string body_html;
};

// Adds a draft with status "draft" and returns its id (the last row inserted
// on this connection, so nothing else may insert between). An account id
// naming no row fails with SQLite's foreign-key error; a deleted account is
// accepted.
CoreResult<std::int64_t> add(const sql::Connection& conn, const NewEmailDraft& draft);

// Replaces the addresses, subject and bodies of the row with `id`, whatever
// its state; the reply fields, status and send error stay.
CoreResult<void> update(const sql::Connection& conn, std::int64_t id, const EmailDraftContent& content,
                        std::string_view ts);

// Writes any status and the send error (absent clears it).
CoreResult<void> set_status(const sql::Connection& conn, std::int64_t id, std::string_view status,
                            const std::optional<std::string>& send_error, std::string_view ts);

// Soft-deletes the draft if it is live; nothing is blanked.
// (`delete` itself is a C++ keyword.)
CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// The draft with `id`, live or deleted; "Query returned no rows" when none.
CoreResult<EmailDraft> get(const sql::Connection& conn, std::int64_t id);

// The account's live drafts, the one changed last first (updated_at compared
// as text, then id, descending).
CoreResult<std::vector<EmailDraft>> list_for_account(const sql::Connection& conn, std::int64_t account_id);

}  // namespace calyra_core::models::email_draft
