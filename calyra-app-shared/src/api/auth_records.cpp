/*
 * Turns the sign-in, registration, refresh and password-reset requests into JSON bodies, and reads
 * the server's answers back into structs. Bodies that hold a password go through secret_object and
 * come back as a WipedString; the rest go through text_object as plain strings. The parsers share
 * one scheme: a table of field names, and a lambda that is told which table entry is being read
 * and fills the matching struct member. Reordering a table therefore means changing its lambda
 * too.
 */
#include "calyra_app_shared/api/auth_records.h"

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"

namespace calyra_app_shared::api {

namespace json = calyra_core::json;

namespace {

// An object of text members in the order given; absent ones left out.
template <class... Members>
std::string text_object(const Members&... members) {
  json::Writer out;
  out.begin_object();
  (out.member(members.first, members.second), ...);
  out.end_object();
  return out.take();
}

// The same object for a body that carries a secret: written into room
// enough for every member escaped at its longest, so that no shorter copy is
// left behind as it grows.
template <class... Members>
calyra_vault_crypto::WipedString secret_object(const Members&... members) {
  constexpr std::size_t kLongestEscape = 6;  // \u00XX
  std::size_t room = 2;
  ((room += members.first.size() + 4 + kLongestEscape * members.second.size()), ...);
  json::Writer out;
  out.reserve(room);
  out.begin_object();
  (out.member(members.first, members.second), ...);
  out.end_object();
  return out.take();
}

using Text = std::pair<std::string_view, const std::string&>;
using OptionalText = std::pair<std::string_view, const std::optional<std::string>&>;

}  // namespace

calyra_vault_crypto::WipedString to_json(const LoginRequest& r) {
  return secret_object(Text{"email", r.email}, Text{"password", r.password});
}
calyra_vault_crypto::WipedString to_json(const RegisterRequest& r) {
  // Text keeps a reference to its string, so the optional's value gets a named local that outlives
  // the call below; a temporary would be gone before it was written.
  const std::string source = r.acquisition_source.value_or("");
  // Without a source the member is left out altogether, so the server can tell "not given" from an
  // empty text.
  if (!r.acquisition_source) return secret_object(Text{"email", r.email}, Text{"password", r.password});
  return secret_object(Text{"email", r.email}, Text{"password", r.password}, Text{"acquisition_source", source});
}
std::string to_json(const RefreshRequest& r) {
  // A refresh with no device id, as refresh_once sends it, gives a body with refresh_token alone.
  return text_object(Text{"refresh_token", r.refresh_token}, OptionalText{"device_id", r.device_id});
}
std::string to_json(const VerifyEmailRequest& r) { return text_object(Text{"token", r.token}); }
std::string to_json(const RequestResetRequest& r) { return text_object(Text{"email", r.email}); }
calyra_vault_crypto::WipedString to_json(const ResetPasswordRequest& r) {
  return secret_object(Text{"token", r.token}, Text{"new_password", r.new_password});
}

json::Result<AuthResponse> parse_auth_response(std::string_view body) {
  // Index 0 is the access token and index 1 the refresh token; sign-in needs both to start a
  // session.
  static constexpr json::Field kFields[] = {{"access_token", json::Need::Required},
                                            {"refresh_token", json::Need::Required}};
  return json::parse_struct<AuthResponse>(body, {"AuthResponse", kFields},
                                          [](AuthResponse& a, std::size_t i, json::Reader& r) {
                                            return json::assign(i == 0 ? a.access_token : a.refresh_token,
                                                                r.read_string());
                                          });
}

json::Result<RefreshResponse> parse_refresh_response(std::string_view body) {
  // The refresh token may be missing here, unlike at sign-in: the optional then stays unset, and
  // store_refreshed_tokens keeps the refresh token it already has.
  static constexpr json::Field kFields[] = {{"access_token", json::Need::Required},
                                            {"refresh_token", json::Need::Defaulted}};
  return json::parse_struct<RefreshResponse>(
      body, {"RefreshResponse", kFields}, [](RefreshResponse& a, std::size_t i, json::Reader& r) {
        if (i == 0) return json::assign(a.access_token, r.read_string());
        return json::assign_optional(a.refresh_token, r, &json::Reader::read_string);
      });
}

json::Result<MeResponse> parse_me_response(std::string_view body) {
  static constexpr json::Field kFields[] = {{"user_id", json::Need::Required},
                                            {"email", json::Need::Required},
                                            {"email_verified", json::Need::Required}};
  return json::parse_struct<MeResponse>(body, {"MeResponse", kFields},
                                        [](MeResponse& m, std::size_t i, json::Reader& r) {
                                          // Index 2 is the one boolean; 0 and 1 are both text and
                                          // share the line below.
                                          if (i == 2) return json::assign(m.email_verified, r.read_bool());
                                          return json::assign(i == 0 ? m.user_id : m.email, r.read_string());
                                        });
}

}  // namespace calyra_app_shared::api
