// AuthTokens: the signed-in user's session, and the user id read out of an
// access token.
//
// The live copy is held by the ApiClient (client.h); "auth.json"
// (token_file.h) carries it across restarts. The record is a plain value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calyra_app_shared::api {

struct AuthTokens {
  std::string user_id;  // names the user's database and folder (paths.h checks it)
  std::string email;    // as the user typed it at sign-in or registration
  std::string access_token;   // a JSON Web Token whose "sub" claim is the user id
  std::string refresh_token;  // obtains a new access token

  bool operator==(const AuthTokens&) const = default;
};

// The "sub" claim of the token's payload (its second "."-separated piece,
// strict unpadded base64url of one JSON value), when it is a JSON string;
// none for anything else. Neither the header nor the signature is looked at,
// and nor is the expiry: the server checks the token, this only names the
// user's files (whose callers still test paths::is_valid_user_id).
std::optional<std::string> decode_token_user_id(std::string_view access_token);

}  // namespace calyra_app_shared::api
