/*
 * Turns mail commands into requests on the server's "/api/mail" routes, made through the API
 * client held in the state. Each command builds its path from encoded segments and sends one call.
 * The answer is then passed on as JSON, dropped, or reduced to an address the caller can open. A
 * failure of the call reaches the caller as display text, and this code keeps no result between
 * calls.
 */
#include "app_lib/commands/server_mail.h"

#include <utility>

#include "calyra_app_shared/api/mail_records.h"
#include "calyra_app_shared/api/request_road.h"

namespace app_lib::commands {
namespace {

namespace api = calyra_app_shared::api;

constexpr std::string_view kEmptyObject = "{}";

// Ids and tokens from outside pass through here before they join a URL, so that a "/" or "?"
// inside one can't alter the route.
std::string segment(std::string_view text) { return api::encode_path_segment(text); }

std::string account_path(std::string_view account_uuid) { return "/api/mail/accounts/" + segment(account_uuid); }
std::string message_path(std::string_view message_uuid) { return "/api/mail/messages/" + segment(message_uuid); }

// Takes the result by value so that the payload can be moved out, not copied. An error shrinks to
// its display text here, so callers can't branch on its kind afterwards.
template <class T>
CommandResult<T> answered(api::ApiResult<T> result) {
  if (!result) return std::unexpected(result.error().display());
  return std::move(*result);
}

// A call whose 2xx body must be JSON although nothing reads it.
CommandResult<std::monostate> acted(api::ApiResult<nlohmann::json> result) {
  if (!result) return std::unexpected(result.error().display());
  return std::monostate{};
}

// The content URL of a fetched token: the server's base URL, the path and
// the token as the "ct" query value.
CommandResult<std::string> content_url(AppState& state, const std::string& token_path, const std::string& content_path) {
  auto answer = api::call_json_mail_token(
      state.api, api::Call{.method = "POST", .path = token_path, .json_body = std::string(kEmptyObject)});
  if (!answer) return std::unexpected(answer.error().display());
  // The content path begins with "/", so the base URL must not end in one. For message "m1" and
  // token "abc" the end result is the base followed by "/api/mail/messages/m1/body?ct=abc".
  return state.api.base_url() + content_path + "?ct=" + segment(answer->token);
}

}  // namespace

CommandResult<nlohmann::json> list_online_messages(AppState& state, std::string account_uuid, std::string folder_uuid,
                                                   std::optional<std::string> page_token,
                                                   std::optional<std::uint32_t> limit) {
  // An absent option adds no pair at all, which leaves the choice to the server; a limit of 0 is
  // present and goes out as "0".
  api::QueryPairs query;
  if (page_token) query.emplace_back("pageToken", std::move(*page_token));
  if (limit) query.emplace_back("limit", std::to_string(*limit));
  const std::string path = account_path(account_uuid) + "/folders/" + segment(folder_uuid) + "/messages";
  return answered(api::call_json(state.api, api::Call{.method = "GET", .path = path, .query = std::move(query)}));
}

CommandResult<nlohmann::json> get_online_message(AppState& state, std::string account_uuid, std::string provider_id) {
  const std::string path = account_path(account_uuid) + "/messages/" + segment(provider_id);
  return answered(api::call_json(state.api, api::Call{.method = "GET", .path = path}));
}

CommandResult<std::monostate> online_message_action(AppState& state, std::string account_uuid,
                                                    std::string provider_id, std::string kind,
                                                    std::optional<std::string> target_folder_uuid) {
  // Both keys always, in this order; no target is null.
  nlohmann::ordered_json body;
  body["kind"] = std::move(kind);
  // An empty string is still a target and is sent as "", unlike an absent one.
  body["targetFolderUuid"] = target_folder_uuid ? nlohmann::ordered_json(std::move(*target_folder_uuid)) : nullptr;
  const std::string path = account_path(account_uuid) + "/messages/" + segment(provider_id) + "/action";
  return acted(api::call_json(state.api, api::Call{.method = "POST", .path = path, .json_body = body.dump()}));
}

// Hands back the complete content URL, not the bare token; the content itself is not requested
// here.
CommandResult<std::string> mail_body_token(AppState& state, std::string message_uuid) {
  const std::string message = message_path(message_uuid);
  return content_url(state, message + "/body_token", message + "/body");
}

CommandResult<std::string> mail_attachment_token(AppState& state, std::string message_uuid, std::string att_uuid) {
  // One path serves twice: as it stands for the content, and with "/token" added for the token.
  const std::string attachment = message_path(message_uuid) + "/attachments/" + segment(att_uuid);
  return content_url(state, attachment + "/token", attachment);
}

CommandResult<std::monostate> disconnect_mail_account(AppState& state, std::string account_uuid) {
  return acted(api::call_json(state.api, api::Call{.method = "DELETE", .path = account_path(account_uuid)}));
}

CommandResult<std::string> start_mail_oauth(AppState& state, std::string provider) {
  const std::string path = "/api/mail/oauth/" + segment(provider) + "/start";
  // Uses the raw answer, since the body goes to its own parser below; a successful call can
  // therefore still fail on an unexpected body.
  auto answer = api::authorized_call(state.api,
                                     api::Call{.method = "POST", .path = path, .json_body = std::string(kEmptyObject)});
  if (!answer) return std::unexpected(answer.error().display());
  auto started = api::parse_oauth_start_response(answer->body);
  if (!started) return std::unexpected(started.error().display());
  return std::move(started->auth_url);
}

CommandResult<nlohmann::json> mail_status(AppState& state) {
  return answered(api::call_json(state.api, api::Call{.method = "GET", .path = "/api/mail/status"}));
}

}  // namespace app_lib::commands
