// The mail mutations: the local edits of the mail store (drafts, which are
// also the outbox; messages; a folder's offline policy), each serving the
// command of the same name, each in the frame of mutations/frame.h. They
// change local rows and record the change for sync; none talks to the
// server. The vault hook answers not handled for every mail entity, so each
// records its operation once its write succeeded.
//
//   mutation                         entity, field                value (members in this order)
//   add_email_draft                  email_draft create           {account_uuid, bcc_addrs, body_html,
//                                    body_text, cc_addrs, in_reply_to_provider_message_id,
//                                    in_reply_to_thread_id, reply_kind, send_error, status, subject,
//                                    to_addrs}
//   update_email_draft_content       email_draft "content"        {bcc_addrs, body_html, body_text,
//                                                                  cc_addrs, subject, to_addrs}
//   queue_email_draft_send           email_draft "send_state"     {"send_error":null,"status":"queued"}
//   delete_email_draft               email_draft delete           none
//   set_email_message_read           email_message "is_read"      the request's flag
//   set_email_message_starred        email_message "is_starred"   the request's flag
//   move_email_message               email_message "folder_uuid"  the target folder's uuid
//   delete_email_message             email_message delete         none (its attachments get none)
//   set_email_folder_offline_policy  email_folder "offline_policy" {offline_limit or null, offline_policy}
//
// Address lists travel as their stored JSON text inside a JSON string ("[]"
// when empty), never as JSON arrays. Refusals, each before anything is
// written: a move to a folder of another account ("invalid argument: cannot
// move a message across accounts"); queuing a draft that is being sent
// ("invalid argument: this draft is already being sent") or was sent
// ("invalid argument: this draft has already been sent"), which would send
// it to its recipients a second time. An id of no row fails with "sqlite:
// Query returned no rows" (an account of no row on the foreign key).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"
#include "calyra_core/models/email_draft.h"

namespace calyra_app_shared::mutations {

using calyra_core::models::email_draft::EmailDraftContent;
using calyra_core::models::email_draft::NewEmailDraft;

// A new draft with status "draft"; returns its id.
MutationResult<std::int64_t> add_email_draft(const calyra_core::sql::Connection& conn, const NewEmailDraft& draft,
                                             const ResealHook& hook = vault_hook());
// Replaces the addresses, subject and bodies; the status stays.
MutationResult<void> update_email_draft_content(const calyra_core::sql::Connection& conn, std::int64_t id,
                                                const EmailDraftContent& content,
                                                const ResealHook& hook = vault_hook());
// Puts a draft (also a failed one, to retry) in the outbox: status
// "queued", no send error.
MutationResult<void> queue_email_draft_send(const calyra_core::sql::Connection& conn, std::int64_t id,
                                            const ResealHook& hook = vault_hook());
MutationResult<void> delete_email_draft(const calyra_core::sql::Connection& conn, std::int64_t id,
                                        const ResealHook& hook = vault_hook());

MutationResult<void> set_email_message_read(const calyra_core::sql::Connection& conn, std::int64_t id,
                                            bool is_read, const ResealHook& hook = vault_hook());
MutationResult<void> set_email_message_starred(const calyra_core::sql::Connection& conn, std::int64_t id,
                                               bool is_starred, const ResealHook& hook = vault_hook());
// Moves the message to another folder of its own account.
MutationResult<void> move_email_message(const calyra_core::sql::Connection& conn, std::int64_t id,
                                        std::int64_t folder_id, const ResealHook& hook = vault_hook());
MutationResult<void> delete_email_message(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          const ResealHook& hook = vault_hook());

// Stores the policy ("offline" or "online") and the limit (none: the
// program's default; 0: every message) as given.
MutationResult<void> set_email_folder_offline_policy(const calyra_core::sql::Connection& conn, std::int64_t id,
                                                     std::string_view offline_policy,
                                                     std::optional<std::int64_t> offline_limit,
                                                     const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
