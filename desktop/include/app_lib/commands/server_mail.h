// The mail commands that go through the server's mail service: browsing
// online folders, reading and acting on a message, content URLs for a body
// or an attachment, disconnecting an account, starting a provider's
// authorisation and the service's status.
//
// Each is one authorized call (bearer token, one refresh and one repeat on
// a first 401) through state.api. None touches the database slot, writes a
// file or emits an event: what the server changes reaches the local mail
// store through sync. Every argument placed in a path is encoded as one
// segment, so a "/", "?" or "#" in it cannot change the endpoint. Failures
// answer the error's display text.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"

namespace app_lib::commands {

// GET /api/mail/accounts/{account}/folders/{folder}/messages, with the query
// pairs "pageToken" (whenever given, even empty) then "limit" (when given);
// the server's JSON.
CommandResult<nlohmann::json> list_online_messages(AppState& state, std::string account_uuid, std::string folder_uuid,
                                                   std::optional<std::string> page_token,
                                                   std::optional<std::uint32_t> limit);
// GET /api/mail/accounts/{account}/messages/{providerId}; the server's JSON.
CommandResult<nlohmann::json> get_online_message(AppState& state, std::string account_uuid, std::string provider_id);
// POST .../messages/{providerId}/action {"kind","targetFolderUuid"} (null
// when none); null.
CommandResult<std::monostate> online_message_action(AppState& state, std::string account_uuid,
                                                    std::string provider_id, std::string kind,
                                                    std::optional<std::string> target_folder_uuid);
// POST /api/mail/messages/{message}/body_token {}; the body's URL with the
// token as its "ct" query value.
CommandResult<std::string> mail_body_token(AppState& state, std::string message_uuid);
// POST /api/mail/messages/{message}/attachments/{att}/token {}; the
// attachment's URL with the token as its "ct" query value.
CommandResult<std::string> mail_attachment_token(AppState& state, std::string message_uuid, std::string att_uuid);
// DELETE /api/mail/accounts/{account}; null.
CommandResult<std::monostate> disconnect_mail_account(AppState& state, std::string account_uuid);
// POST /api/mail/oauth/{provider}/start {}; the answer's "auth_url".
CommandResult<std::string> start_mail_oauth(AppState& state, std::string provider);
// GET /api/mail/status; the server's JSON.
CommandResult<nlohmann::json> mail_status(AppState& state);

}  // namespace app_lib::commands
