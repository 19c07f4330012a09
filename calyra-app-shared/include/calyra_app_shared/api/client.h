// ApiClient: the program's one handle on the product's server.
//
// It holds the server's base URL, the pinned HTTP client (pinning.h), the
// key that checks response signatures (server_verify.h) when the base URL
// names one of the built-in server hosts, the signed-in user's tokens and the
// callback that saves them whenever a refresh rotates them. The request road
// (request_road.h) is built on it.
//
// Copies share the HTTP client, the token slot, the callback slot and the
// refresh lock: a token stored through any copy is seen by all, and one
// refresh runs at a time among them. The token and callback locks are held
// only to copy or replace a slot, never across a request and never together.
#pragma once

#include "calyra_core/expected.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/auth_tokens.h"
#include "calyra_app_shared/http_client.h"
#include "calyra_app_shared/server_config.h"
#include "calyra_app_shared/server_verify.h"

namespace calyra_app_shared::api {

// Receives the current session after a refresh stored new tokens. It must
// not call into the request road (a refresh is still finishing), nor
// replace the session: a change of the session waits for it to return.
using TokenRotationCallback = std::function<void(const AuthTokens&)>;

inline constexpr std::string_view kUndecodableUserId = "could not decode user_id from access token";

class ApiClient {
 public:
  // The client of the run: the base URL of server_base_url() and the
  // configuration given (the built-in one unless a test or deployment sets
  // its own). Fails with the signing key's start-up message
  // ("API_SIGNING_PUBKEY_B64 must be base64", "... must decode to 32 bytes",
  // "... must be a valid Ed25519 key") when the base URL names a pinned host
  // and the configured key does not decode; the program stops on it.
  static calyra::expected<ApiClient, std::string> from_environment(const ServerConfig& config = ServerConfig{});

  // The same with a base URL of the caller's (every trailing "/" removed).
  static calyra::expected<ApiClient, std::string> with_base_url(std::string base_url,
                                                             const ServerConfig& config = ServerConfig{});

  const std::string& base_url() const { return base_url_; }
  const http::Client& http() const { return http_; }
  // Present exactly when the base URL names a pinned host: then every
  // request carries a nonce and every answer must be signed.
  const std::optional<server_verify::PublicKey>& response_key() const { return response_key_; }

  // Copies of the stored session and its parts; none when signed out.
  std::optional<AuthTokens> tokens() const;
  std::optional<std::string> access_token() const;
  std::optional<std::string> refresh_token() const;

  // Replaces the stored session; none signs the client out. Waits while a
  // refreshed session is being handed to the rotation callback, so what the
  // caller does next (deleting the saved session) comes after that save.
  void set_tokens(std::optional<AuthTokens> tokens);

  // Replaces the callback (the previous one is released).
  void set_token_rotation_callback(TokenRotationCallback callback);

  // Stores a refresh's result, but only while the stored session is the one
  // the refresh started from (same user id and refresh token): a refresh
  // that outlived a sign-out, or a sign-in of anyone, stores nothing. An
  // absent refresh token keeps the old one. After storing, calls the
  // callback, with no token or callback lock held, with the session as then
  // stored, unless the user has signed out or someone else signed in since.
  // Returns whether it stored.
  bool store_refreshed_tokens(const AuthTokens& started_from, std::string access_token,
                              std::optional<std::string> refresh_token) const;

  // After a sign-in or registration: the session of these tokens, its user
  // id taken from the access token, stored and returned. Fails, storing
  // nothing, with "could not decode user_id from access token" when the
  // token has no string "sub" claim or it could not name the user's files.
  ApiResult<AuthTokens> adopt_session(std::string email, std::string access_token,
                                      std::string refresh_token) const;

  // What the request road keeps about refreshes (request_road.h): the lock
  // that lets one run at a time, the last refresh token the server refused,
  // so that calls waiting behind a refused refresh do not repeat it, and how
  // many authorized requests have been sent, so that a call can tell whether
  // others used the token its refresh brought.
  struct RefreshState {
    std::mutex lock;
    std::optional<std::string> refused_refresh_token;  // guarded by lock
    std::atomic<std::uint64_t> sent{0};
  };
  RefreshState& refresh_state() const;

 private:
  struct Shared;
  ApiClient(std::string base_url, http::Client http, std::optional<server_verify::PublicKey> key);

  std::string base_url_;
  http::Client http_;
  std::optional<server_verify::PublicKey> response_key_;
  std::shared_ptr<Shared> shared_;
};

// "QIRO_SERVER_URL", else "CALYRA_SERVER_URL", else the built-in base URL,
// with every trailing "/" removed. A variable counts when it is set, empty
// or not, unless its value is not UTF-8, which counts as unset.
std::string server_base_url();

// Whether the URL begins with exactly "https://" and its host (up to the
// first "/", "?", ":" or "#") is one of the pinned hosts, ignoring ASCII
// case.
bool is_pinned_https_url(std::string_view url, std::span<const std::string> pinned_hosts);

// The computer's host name, sent as the device name of pull requests; none
// when it is not UTF-8 or cannot be read.
std::optional<std::string> device_name();

}  // namespace calyra_app_shared::api
