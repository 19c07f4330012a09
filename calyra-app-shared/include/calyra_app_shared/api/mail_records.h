// Bodies read from the server's mail endpoints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calyra_core/json/error.h"

namespace calyra_app_shared::api {

// POST "/api/mail/oauth/<provider>/start"
struct OAuthStartResponse {
  std::string auth_url;
};
calyra_core::json::Result<OAuthStartResponse> parse_oauth_start_response(std::string_view body);

// POST ".../body_token" and ".../attachments/<uuid>/token". "expiresAt" must
// be an unsigned integer but nothing uses it.
struct MailTokenResponse {
  std::string token;
  std::uint64_t expires_at = 0;
};
calyra_core::json::Result<MailTokenResponse> parse_mail_token_response(std::string_view body);

}  // namespace calyra_app_shared::api
