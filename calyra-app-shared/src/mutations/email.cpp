/*
 * Changes email drafts, messages and folders, and records an operation for every change. Simple
 * field changes hand record_field_update three lambdas: one that writes with a given timestamp,
 * one that loads the row and one that turns it into the recorded value. Adding, queueing and
 * moving need extra lookups or checks, so they spell out their steps inside in_transaction. Where
 * the timestamp is taken explicitly, the same one goes to the model write and to the operation.
 */
#include "calyra_app_shared/mutations/email.h"

#include "calyra_core/models/email_account.h"
#include "calyra_core/models/email_folder.h"
#include "calyra_core/models/email_message.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::mutations {
namespace {

namespace account = calyra_core::models::email_account;
namespace draft = calyra_core::models::email_draft;
namespace folder = calyra_core::models::email_folder;
namespace message = calyra_core::models::email_message;
using calyra_core::CoreError;
using calyra_core::sql::Connection;
using nlohmann::json;

constexpr EntityType kDraft = EntityType::EmailDraft;
constexpr EntityType kMessage = EntityType::EmailMessage;

template <class Write, class ValueOf>
MutationResult<void> update_message(const Connection& conn, std::int64_t id, std::string_view field,
                                    const ResealHook& hook, Write write, ValueOf value_of) {
  // Binds the entity type and the row lookup for messages, so a caller supplies only the field
  // name, the write and the value. The lambdas refer to id, hence they must not outlive this call.
  return record_field_update(
      conn, kMessage, field, hook, write, [&] { return message::get(conn, id); }, value_of);
}

// A draft the server is sending or has sent must not go back to the outbox:
// it would reach its recipients again.
calyra_core::CoreResult<void> check_can_queue(const draft::EmailDraft& d) {
  // Any status other than these two passes, "queued" included, so queueing a draft twice is
  // accepted and records a second operation.
  if (d.status == "sending") return calyra_core::fail(CoreError::invalid_arg("this draft is already being sent"));
  if (d.status == "sent") return calyra_core::fail(CoreError::invalid_arg("this draft has already been sent"));
  return {};
}

}  // namespace

// --- Drafts ---------------------------------------------------------------------

MutationResult<std::int64_t> add_email_draft(const Connection& conn, const NewEmailDraft& new_draft,
                                             const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, draft::add(conn, new_draft));
    // The stored row, not new_draft, feeds the operation, because the uuid comes from it. Its
    // account_id is then resolved to the account's uuid, which is what the operation carries.
    LET(row, draft::get(conn, id));
    LET(owner, account::get(conn, row.account_id));
    TRY(record_create_op(conn, kDraft, row.uuid,
                         {{"account_uuid", owner.uuid},
                          {"bcc_addrs", row.bcc_addrs},
                          {"body_html", row.body_html},
                          {"body_text", row.body_text},
                          {"cc_addrs", row.cc_addrs},
                          {"in_reply_to_provider_message_id", nullable(row.in_reply_to_provider_message_id)},
                          {"in_reply_to_thread_id", nullable(row.in_reply_to_thread_id)},
                          {"reply_kind", row.reply_kind},
                          {"send_error", nullable(row.send_error)},
                          {"status", row.status},
                          {"subject", row.subject},
                          {"to_addrs", row.to_addrs}},
                         hook));
    return id;
  });
}

MutationResult<void> update_email_draft_content(const Connection& conn, std::int64_t id,
                                                const EmailDraftContent& content, const ResealHook& hook) {
  return record_field_update(
      conn, kDraft, "content", hook, [&](std::string_view ts) { return draft::update(conn, id, content, ts); },
      [&] { return draft::get(conn, id); },
      [](const draft::EmailDraft& d) {
        // All six content fields are recorded together under the one field name "content", so
        // changing only the subject still records the addresses and both bodies. A field added to
        // the content has to be added here too, or the operation will lack it.
        return json{{"bcc_addrs", d.bcc_addrs}, {"body_html", d.body_html}, {"body_text", d.body_text},
                    {"cc_addrs", d.cc_addrs},   {"subject", d.subject},     {"to_addrs", d.to_addrs}};
      });
}

MutationResult<void> queue_email_draft_send(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(before, draft::get(conn, id));
    // The check has to come before set_status: afterwards the status would read "queued" and a
    // draft being sent could no longer be recognised.
    TRY(check_can_queue(before));
    LET(ts, op_time(conn));
    // The status and the send error change together. For a draft that failed earlier, the
    // operation carries a null send_error next to "queued", so the old error does not linger
    // beside the new state.
    TRY(draft::set_status(conn, id, "queued", std::nullopt, ts));
    LET(row, draft::get(conn, id));
    // The values just stored.
    return record_update_op(conn, kDraft, row.uuid, "send_state", {{"send_error", nullptr}, {"status", "queued"}},
                            hook, ts);
  });
}

MutationResult<void> delete_email_draft(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kDraft, hook, [&] { return draft::get(conn, id); },
      [&](std::string_view ts) { return draft::delete_(conn, id, ts); });
}

// --- Messages -------------------------------------------------------------------

MutationResult<void> set_email_message_read(const Connection& conn, std::int64_t id, bool is_read,
                                            const ResealHook& hook) {
  return update_message(
      conn, id, "is_read", hook, [&](std::string_view ts) { return message::set_read(conn, id, is_read, ts); },
      [&](const message::EmailMessage&) { return json(is_read); });
}

MutationResult<void> set_email_message_starred(const Connection& conn, std::int64_t id, bool is_starred,
                                               const ResealHook& hook) {
  return update_message(
      conn, id, "is_starred", hook, [&](std::string_view ts) { return message::set_starred(conn, id, is_starred, ts); },
      [&](const message::EmailMessage&) { return json(is_starred); });
}

MutationResult<void> move_email_message(const Connection& conn, std::int64_t id, std::int64_t folder_id,
                                        const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(target, folder::get(conn, folder_id));
    LET(row, message::get(conn, id));
    // Compared before a timestamp is taken or anything is written. A folder of account 2 and a
    // message of account 1 end in invalid_arg, and the message stays where it was.
    if (target.account_id != row.account_id) {
      return calyra::unexpected(MutationError(CoreError::invalid_arg("cannot move a message across accounts")));
    }
    LET(ts, op_time(conn));
    TRY(message::move_to_folder(conn, id, folder_id, ts));
    // The operation carries the folder's uuid and not folder_id. The message row was loaded before
    // the move, which is enough because only its uuid is used.
    return record_update_op(conn, kMessage, row.uuid, "folder_uuid", target.uuid, hook, ts);
  });
}

MutationResult<void> delete_email_message(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kMessage, hook, [&] { return message::get(conn, id); },
      [&](std::string_view ts) { return message::delete_(conn, id, ts); });
}

// --- Folders --------------------------------------------------------------------

MutationResult<void> set_email_folder_offline_policy(const Connection& conn, std::int64_t id,
                                                     std::string_view offline_policy,
                                                     std::optional<std::int64_t> offline_limit,
                                                     const ResealHook& hook) {
  return record_field_update(
      conn, EntityType::EmailFolder, "offline_policy", hook,
      [&](std::string_view ts) { return folder::set_offline_policy(conn, id, offline_policy, offline_limit, ts); },
      [&] { return folder::get(conn, id); },
      [](const folder::EmailFolder& f) {
        // Both branches are wrapped in json because the conditional operator needs a common type.
        // A limit of 50 is recorded as 50 and an absent one as null, so the key is present either
        // way and absence stays distinct from 0.
        return json{{"offline_limit", f.offline_limit ? json(*f.offline_limit) : json(nullptr)},
                    {"offline_policy", f.offline_policy}};
      });
}

}  // namespace calyra_app_shared::mutations
