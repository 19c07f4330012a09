// Bodies of the authentication endpoints: the requests sent and the
// responses read. Requests are written compact in field order with absent
// optionals left out; responses follow the strict reading rules of the sync
// records (either form, unknown keys skipped, duplicates refused).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/json/error.h"
#include "calyra_vault_crypto/wiped_string.h"

namespace calyra_app_shared::api {

// POST "/api/auth/login"
struct LoginRequest {
  std::string email;
  calyra_vault_crypto::WipedString password;
};
// POST "/api/auth/register"; the client never sets acquisition_source.
struct RegisterRequest {
  std::string email;
  calyra_vault_crypto::WipedString password;
  std::optional<std::string> acquisition_source;
};
// POST "/api/auth/refresh" (no device id) and "/api/auth/logout".
struct RefreshRequest {
  std::string refresh_token;
  std::optional<std::string> device_id;
};
// POST "/api/auth/verify-email"
struct VerifyEmailRequest {
  std::string token;
};
// POST "/api/auth/request-reset"
struct RequestResetRequest {
  std::string email;
};
// POST "/api/auth/reset-password"
struct ResetPasswordRequest {
  std::string token;
  calyra_vault_crypto::WipedString new_password;
};

// The bodies that carry a password are wiped when they go.
calyra_vault_crypto::WipedString to_json(const LoginRequest& r);
calyra_vault_crypto::WipedString to_json(const RegisterRequest& r);
std::string to_json(const RefreshRequest& r);
std::string to_json(const VerifyEmailRequest& r);
std::string to_json(const RequestResetRequest& r);
calyra_vault_crypto::WipedString to_json(const ResetPasswordRequest& r);

// Login and registration answers.
struct AuthResponse {
  std::string access_token;
  std::string refresh_token;
};
// The refresh answer; the server may keep the old refresh token.
struct RefreshResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
};
// GET "/api/auth/me"
struct MeResponse {
  std::string user_id;
  std::string email;
  bool email_verified = false;
};

calyra_core::json::Result<AuthResponse> parse_auth_response(std::string_view body);
calyra_core::json::Result<RefreshResponse> parse_refresh_response(std::string_view body);
calyra_core::json::Result<MeResponse> parse_me_response(std::string_view body);

}  // namespace calyra_app_shared::api
