/*
 * Holds the server address, the HTTP client, the response key and the signed-in session for the
 * request code. Construction settles the address and whether responses have a key to be checked
 * against; after that the session is what changes. It is replaced by set_tokens and adopt_session,
 * and renewed in place by store_refreshed_tokens, which then passes it to the rotation callback.
 * Where both are needed, change_mutex is locked before token_mutex, and the callback runs with
 * token_mutex free so that it can read the session.
 */
#include "calyra_app_shared/api/client.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "calyra_app_shared/pinning.h"
#include "calyra_core/paths.h"
#include "calyra_core/text.h"

namespace calyra_app_shared::api {
namespace {

// Lossy conversion replaces invalid bytes, so the text comes back unchanged exactly when it was
// valid.
bool is_utf8(std::string_view text) { return calyra_core::utf8_lossy(text) == text; }

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is not valid UTF-8 counts as unset, which lets server_base_url go on to its
  // next choice.
  if (value == nullptr || !is_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string without_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

// Lives behind a shared_ptr, so const methods can change the session and copies of the pointer see
// the same one.
struct ApiClient::Shared {
  mutable std::mutex token_mutex;
  std::optional<AuthTokens> tokens;
  // Held while a refreshed session goes to the callback (which saves it)
  // and while the session is replaced: a sign-out then either follows the
  // save, and deletes what it saved, or is seen by it, and nothing is saved.
  // Taken before token_mutex.
  mutable std::mutex change_mutex;
  mutable std::mutex callback_mutex;
  std::shared_ptr<const TokenRotationCallback> callback;
  RefreshState refresh;
};

ApiClient::ApiClient(std::string base_url, http::Client http, std::optional<server_verify::PublicKey> key)
    : base_url_(std::move(base_url)),
      http_(std::move(http)),
      response_key_(key),
      shared_(std::make_shared<Shared>()) {}

calyra::expected<ApiClient, std::string> ApiClient::from_environment(const ServerConfig& config) {
  return with_base_url(server_base_url(), config);
}

calyra::expected<ApiClient, std::string> ApiClient::with_base_url(std::string base_url, const ServerConfig& config) {
  base_url = without_trailing_slashes(std::move(base_url));
  std::optional<server_verify::PublicKey> key;
  // The signing key is decoded for a pinned https address alone; for others the key stays unset,
  // and a malformed configured key does not stop the client from being made.
  if (is_pinned_https_url(base_url, config.pinned_hosts)) {
    auto decoded = server_verify::decode_public_key(config.signing_pubkey_b64);
    if (!decoded) return calyra::unexpected(std::move(decoded).error());
    key = *decoded;
  }
  return ApiClient(std::move(base_url), pinning::pinned_http_client(config), key);
}

std::optional<AuthTokens> ApiClient::tokens() const {
  std::lock_guard lock(shared_->token_mutex);
  return shared_->tokens;
}

std::optional<std::string> ApiClient::access_token() const {
  std::lock_guard lock(shared_->token_mutex);
  if (!shared_->tokens) return std::nullopt;
  return shared_->tokens->access_token;
}

std::optional<std::string> ApiClient::refresh_token() const {
  std::lock_guard lock(shared_->token_mutex);
  if (!shared_->tokens) return std::nullopt;
  return shared_->tokens->refresh_token;
}

void ApiClient::set_tokens(std::optional<AuthTokens> tokens) {
  std::lock_guard changing(shared_->change_mutex);
  std::lock_guard lock(shared_->token_mutex);
  shared_->tokens = std::move(tokens);
}

void ApiClient::set_token_rotation_callback(TokenRotationCallback callback) {
  // The callback sits in a shared object so that store_refreshed_tokens can copy the pointer and
  // run it after releasing callback_mutex, even if another is installed meanwhile.
  auto installed = std::make_shared<const TokenRotationCallback>(std::move(callback));
  std::lock_guard lock(shared_->callback_mutex);
  shared_->callback = std::move(installed);
}

bool ApiClient::store_refreshed_tokens(const AuthTokens& started_from, std::string access_token,
                                       std::optional<std::string> refresh_token) const {
  {
    std::lock_guard lock(shared_->token_mutex);
    auto& stored = shared_->tokens;
    // The refresh may have taken a while. If the user signed out, switched or signed in again
    // since, the new tokens belong to a session that is gone and are dropped.
    if (!stored || stored->user_id != started_from.user_id || stored->refresh_token != started_from.refresh_token) {
      return false;
    }
    stored->access_token = std::move(access_token);
    if (refresh_token) stored->refresh_token = std::move(*refresh_token);
  }
  std::shared_ptr<const TokenRotationCallback> callback;
  {
    std::lock_guard lock(shared_->callback_mutex);
    callback = shared_->callback;
  }
  // change_mutex stays locked while the callback runs and is not recursive, so the callback must
  // not call set_tokens or adopt_session; reading through tokens() is fine.
  std::lock_guard changing(shared_->change_mutex);
  // Read again now: a sign-out or a sign-in of someone else since the store
  // leaves nothing of this session to save.
  const auto session = tokens();
  // Still true: the tokens were stored, although there is no longer a session of this user to
  // save.
  if (!session || session->user_id != started_from.user_id) return true;
  if (callback && *callback) (*callback)(*session);
  return true;
}

ApiResult<AuthTokens> ApiClient::adopt_session(std::string email, std::string access_token,
                                               std::string refresh_token) const {
  // Decoded before access_token is moved into the session below.
  auto user_id = decode_token_user_id(access_token);
  // The id names the user's database and folder: a claim that could not be
  // a file name is refused like a missing one.
  if (!user_id || !calyra_core::paths::is_valid_user_id(*user_id)) {
    return calyra::unexpected(ApiError::message(std::string(kUndecodableUserId)));
  }
  AuthTokens session{std::move(*user_id), std::move(email), std::move(access_token), std::move(refresh_token)};
  std::lock_guard changing(shared_->change_mutex);
  std::lock_guard lock(shared_->token_mutex);
  shared_->tokens = session;
  return session;
}

ApiClient::RefreshState& ApiClient::refresh_state() const { return shared_->refresh; }

std::string server_base_url() {
  auto url = env_text("QIRO_SERVER_URL");
  if (!url) url = env_text("CALYRA_SERVER_URL");
  if (!url) url = ServerConfig::builtin_base_url();
  return without_trailing_slashes(std::move(*url));
}

bool is_pinned_https_url(std::string_view url, std::span<const std::string> pinned_hosts) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  std::string_view host = url.substr(kScheme.size());
  host = host.substr(0, host.find_first_of("/?:#"));
  return pinning::is_pinned_host(host, pinned_hosts);
}

std::optional<std::string> device_name() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte less than the buffer is offered, so the last stays zero and the name is terminated
  // even if it was cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  const std::string text(name);
  if (text.empty() || !is_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace calyra_app_shared::api
