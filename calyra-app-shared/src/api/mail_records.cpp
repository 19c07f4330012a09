/*
 * Reads the two answers of the mail sign-in: the address to open for authorization, and a mail
 * token with its expiry. Both use a field table whose order the lambda's index follows.
 */
#include "calyra_app_shared/api/mail_records.h"

#include "calyra_core/json/reader.h"

namespace calyra_app_shared::api {

namespace json = calyra_core::json;

json::Result<OAuthStartResponse> parse_oauth_start_response(std::string_view body) {
  // With one field in the table the index can only be 0, so the lambda ignores it.
  static constexpr json::Field kFields[] = {{"auth_url", json::Need::Required}};
  return json::parse_struct<OAuthStartResponse>(
      body, {"OAuthStartResponse", kFields},
      [](OAuthStartResponse& o, std::size_t, json::Reader& r) { return json::assign(o.auth_url, r.read_string()); });
}

json::Result<MailTokenResponse> parse_mail_token_response(std::string_view body) {
  static constexpr json::Field kFields[] = {{"token", json::Need::Required},
                                            {"expiresAt", json::Need::Required}};
  return json::parse_struct<MailTokenResponse>(body, {"MailTokenResponse", kFields},
                                               [](MailTokenResponse& t, std::size_t i, json::Reader& r) {
                                                 if (i == 0) return json::assign(t.token, r.read_string());
                                                 // Index 1, the expiry, must be an unsigned whole
                                                 // number; it is kept as sent, with no unit applied
                                                 // here.
                                                 return json::assign(t.expires_at, r.read_u64());
                                               });
}

}  // namespace calyra_app_shared::api
