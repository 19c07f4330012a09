// Registration, sign-in, refresh, sign-out, the account's identity and
// devices, verification and password reset, and the token switches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_core/paths.h"
#include "calyra_sync/pull.h"
#include "support/dev_client.h"

namespace devserver::testing {
namespace {

namespace api = calyra_app_shared::api;

// The "sub" of an access token, as the client reads it.
std::string subject_of(const std::string& token) {
  // The token has three parts joined by dots, and the text between the first two dots is the
  // payload. The signature is not checked, so this shows what the token says, not that it is
  // valid.
  const auto first = token.find('.');
  const auto second = token.find('.', first + 1);
  std::string payload = token.substr(first + 1, second - first - 1);
  // Tokens use the URL form of base64, with "-" and "_" in place of "+" and "/". Turning them back
  // lets one alphabet serve for decoding.
  for (char& c : payload) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (payload.size() % 4) payload += '=';
  std::string decoded;
  // value collects six bits per character, and bits counts how many at its low end have not been
  // written out yet.
  int bits = 0, value = 0;
  for (char c : payload) {
    if (c == '=') break;
    const auto at = std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(c);
    value = (value << 6) | static_cast<int>(at);
    bits += 6;
    // A token payload starting with "ey" shows the steps: "e" is 30, which leaves 6 bits; "y" is
    // 50, which makes 30 * 64 + 50 = 1970 with 12 bits. Eight of them are taken, 1970 >> 4 = 123,
    // the character "{", and 4 bits wait for the next letter.
    if (bits >= 8) {
      bits -= 8;
      // The mask is needed because value is never cleared: bits of bytes already written still
      // stand above the ones wanted.
      decoded += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  // A payload that is not JSON, or has no "sub", throws here and so fails the test that asked.
  return nlohmann::json::parse(decoded).at("sub").get<std::string>();
}

// Tests here change token rules on the running server through its switches and read mailed tokens
// from its outbox, so no real mail is needed.
class AuthTest : public DevServerTest {
 protected:
  std::string refresh_body(const std::string& token) { return api::to_json(api::RefreshRequest{token, std::nullopt}); }
  // Goes through the whole outbox without stopping, so a later mail of the same kind wins. The
  // result is empty when no such mail was sent, which the reset test uses as proof.
  std::string last_mail_token(const std::string& kind) {
    std::string token;
    for (const auto& m : server().switches().outbox()) {
      if (m.kind == kind) token = m.token;
    }
    return token;
  }
};

TEST_F(AuthTest, RegisterThenLoginAndMeNameTheSameUser) {
  const auto [access, refresh] = client().sign_up("Person@Example.com");
  const std::string user_id = subject_of(access);
  // The id has to pass the check in calyra_core's path code, not just be non-empty.
  EXPECT_TRUE(calyra_core::paths::is_valid_user_id(user_id)) << user_id;
  EXPECT_FALSE(refresh.empty());

  const Reply me = client().call("GET", "/api/auth/me", std::nullopt, access);
  ASSERT_EQ(me.status, 200) << me.body;
  const auto parsed = api::parse_me_response(me.body);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().display();
  EXPECT_EQ(parsed->user_id, user_id);
  // The address comes back as it was typed, even though letter case is ignored when accounts are
  // compared.
  EXPECT_EQ(parsed->email, "Person@Example.com");
  // Accounts start out verified under the default options; UnverifiedAuthTest below covers the
  // other setting.
  EXPECT_TRUE(parsed->email_verified);

  // Another letter case is the same account.
  const Reply again = client().call("POST", "/api/auth/register",
                                    api::to_json(api::RegisterRequest{"person@example.com", "password1", {}}));
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(api::map_api_error(again.status, again.body).display(), "an account with this email already exists");
  const Reply login = client().call("POST", "/api/auth/login", api::to_json(api::LoginRequest{"person@example.com", "password1"}));
  ASSERT_EQ(login.status, 200);
  EXPECT_EQ(subject_of(api::parse_auth_response(login.body)->access_token), user_id);
}

TEST_F(AuthTest, RefusedCredentialsAndTokens) {
  // The account must exist for the wrong-password case to test the password and not the address.
  client().sign_up("a@example.com");
  // 401 means the request was well formed but its credentials or token were not accepted; 400
  // means the request itself is unusable. A wrong password and an unknown address give the same
  // status. The null cases are written as raw JSON to put a null where text is expected.
  const struct {
    const char* name;
    const char* path;
    std::string body;
    int status;
  } cases[] = {
      {"wrong password", "/api/auth/login", api::to_json(api::LoginRequest{"a@example.com", "nope-nope"}), 401},
      {"unknown address", "/api/auth/login", api::to_json(api::LoginRequest{"b@example.com", "password1"}), 401},
      {"short password", "/api/auth/register", api::to_json(api::RegisterRequest{"c@example.com", "short", {}}), 400},
      {"no address", "/api/auth/register", api::to_json(api::RegisterRequest{"nobody", "password1", {}}), 400},
      {"unknown refresh token", "/api/auth/refresh", refresh_body("0000"), 401},
      {"null address", "/api/auth/login", R"({"email":null,"password":"password1"})", 400},
      {"null refresh token", "/api/auth/refresh", R"({"refresh_token":null})", 400},
      {"null reset token", "/api/auth/reset-password", R"({"token":null,"new_password":"password2"})", 400},
  };
  for (const auto& c : cases) EXPECT_EQ(client().call("POST", c.path, c.body).status, c.status) << c.name;
  // Has the three dotted parts of a token but nothing that decodes, so it must end as a 401 and
  // not as a server error.
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, "not.a.token").status, 401);
  EXPECT_EQ(client().call("GET", "/api/auth/me").status, 401);
}

TEST_F(AuthTest, RefreshKeepsOrRotatesTheRefreshToken) {
  const auto [access, refresh] = client().sign_up("a@example.com");
  Reply r = client().call("POST", "/api/auth/refresh", refresh_body(refresh));
  ASSERT_EQ(r.status, 200);
  auto answer = api::parse_refresh_response(r.body);
  ASSERT_TRUE(answer.has_value());
  // An absent refresh token in the answer tells the client to keep the one it has, so the same
  // token can be used again below.
  EXPECT_FALSE(answer->refresh_token.has_value());
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, answer->access_token).status, 200);

  // From here a refresh hands out a new token and ends the one used. The old token works for one
  // more call, which makes the exchange, and then gets 401 while its replacement works.
  server().switches().set_rotate_refresh(true);
  r = client().call("POST", "/api/auth/refresh", refresh_body(refresh));
  answer = api::parse_refresh_response(r.body);
  ASSERT_TRUE(answer && answer->refresh_token) << r.body;
  EXPECT_EQ(client().call("POST", "/api/auth/refresh", refresh_body(refresh)).status, 401);  // the old one
  EXPECT_EQ(client().call("POST", "/api/auth/refresh", refresh_body(*answer->refresh_token)).status, 200);
}

TEST_F(AuthTest, LogoutEndsTheRefreshToken) {
  const auto [access, refresh] = client().sign_up("a@example.com");
  const Reply out = client().call("POST", "/api/auth/logout", api::to_json(api::RefreshRequest{refresh, "device-1"}), access);
  EXPECT_EQ(out.status, 200);
  // The body is an empty JSON object, not an empty string, so a client that parses it does not
  // fail.
  EXPECT_EQ(out.body, "{}");
  EXPECT_EQ(client().call("POST", "/api/auth/refresh", refresh_body(refresh)).status, 401);
}

TEST_F(AuthTest, AccessTokensExpireAfterRequestsOrSeconds) {
  // Set before signing up, so the new token falls under the limit: two requests pass and the third
  // is refused. Signing up does not use up any of them.
  server().switches().set_access_request_limit(2);
  auto [access, refresh] = client().sign_up("a@example.com");
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, access).status, 200);
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, access).status, 200);
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, access).status, 401);
  // Lifted again so that the refusal below can only come from the lifetime.
  server().switches().set_access_request_limit(std::nullopt);

  // A negative lifetime makes the token expired from the moment it is issued, so the test need not
  // wait.
  server().switches().set_access_ttl_seconds(-1);
  access = client().sign_up("a@example.com").first;
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, access).status, 401);
}

TEST_F(AuthTest, DevicesAreTheOnesThatPulled) {
  const auto [access, refresh] = client().sign_up("a@example.com");
  // The list must show exactly these values. Signing up has added no device of its own, so the
  // pull accounts for the single entry.
  calyra_sync::PullRequest pull{"device-1", 0, "1.0.10", "linux", "desk"};
  ASSERT_EQ(client().call("POST", "/api/sync/pull", calyra_sync::to_json(pull), access).status, 200);
  const Reply r = client().call("GET", "/api/auth/devices", std::nullopt, access);
  ASSERT_EQ(r.status, 200);
  const auto devices = nlohmann::json::parse(r.body).at("devices");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["device_id"], "device-1");
  EXPECT_EQ(devices[0]["device_name"], "desk");
  EXPECT_EQ(devices[0]["platform"], "linux");
  EXPECT_EQ(devices[0]["client_version"], "1.0.10");
  EXPECT_TRUE(devices[0]["last_seen_at"].is_string());
}

// Runs the same helpers against a server whose new accounts still have to confirm their address.
class UnverifiedAuthTest : public AuthTest {
 protected:
  // Replaces the base set-up instead of calling it, because the option has to be in place before
  // the server starts. It must therefore fill both server_ and client_ itself, the server first,
  // since the client takes its settings from it. If the start fails, the ASSERT ends the set-up
  // and the test body does not run.
  void SetUp() override {
    Options options = test_options(state_.path());
    options.new_accounts_unverified = true;
    auto started = Server::start(options);
    ASSERT_TRUE(started.has_value()) << started.error();
    server_ = std::move(*started);
    client_.emplace(server().client_config());
  }
};

TEST_F(UnverifiedAuthTest, VerificationTokenVerifiesOnce) {
  const auto [access, refresh] = client().sign_up("a@example.com");
  // Asks the server anew each time, so the change shows through the same access token without
  // signing in again.
  const auto me = [&] { return api::parse_me_response(client().call("GET", "/api/auth/me", std::nullopt, access).body); };
  EXPECT_FALSE(me()->email_verified);
  ASSERT_EQ(client().call("POST", "/api/auth/resend-verification", "{}", access).status, 200);
  const std::string token = last_mail_token("verify");
  ASSERT_FALSE(token.empty());
  // The wrong token is tried first, to show that a failed attempt does not use up the mailed one.
  EXPECT_EQ(client().call("POST", "/api/auth/verify-email", api::to_json(api::VerifyEmailRequest{"wrong"})).status, 400);
  EXPECT_EQ(client().call("POST", "/api/auth/verify-email", api::to_json(api::VerifyEmailRequest{token})).status, 200);
  EXPECT_TRUE(me()->email_verified);
  // A token that has done its work is refused, even though the account it names is verified.
  EXPECT_EQ(client().call("POST", "/api/auth/verify-email", api::to_json(api::VerifyEmailRequest{token})).status, 400);
}

TEST_F(AuthTest, PasswordResetSetsTheNewPasswordAndEndsSessions) {
  const auto [access, refresh] = client().sign_up("a@example.com");
  // An unknown address gets the same 200 as a known one, and only the outbox shows that nothing
  // was sent. This must come before the real request, whose mail would otherwise be found.
  EXPECT_EQ(client().call("POST", "/api/auth/request-reset", api::to_json(api::RequestResetRequest{"nobody@example.com"})).status, 200);
  EXPECT_TRUE(last_mail_token("reset").empty());
  ASSERT_EQ(client().call("POST", "/api/auth/request-reset", api::to_json(api::RequestResetRequest{"a@example.com"})).status, 200);
  const std::string token = last_mail_token("reset");
  ASSERT_FALSE(token.empty());
  // A password that is too short must leave the token usable, because the next line needs it.
  EXPECT_EQ(client().call("POST", "/api/auth/reset-password", api::to_json(api::ResetPasswordRequest{token, "short"})).status, 400);
  EXPECT_EQ(client().call("POST", "/api/auth/reset-password", api::to_json(api::ResetPasswordRequest{token, "new-password"})).status, 200);
  EXPECT_EQ(client().call("POST", "/api/auth/login", api::to_json(api::LoginRequest{"a@example.com", "password1"})).status, 401);
  EXPECT_EQ(client().call("POST", "/api/auth/login", api::to_json(api::LoginRequest{"a@example.com", "new-password"})).status, 200);
  // This refresh token was issued before the reset. Whoever held a session under the old password
  // has to sign in again.
  EXPECT_EQ(client().call("POST", "/api/auth/refresh", refresh_body(refresh)).status, 401);
  // The password is long enough this time, so the 400 can only be due to the token having been
  // used.
  EXPECT_EQ(client().call("POST", "/api/auth/reset-password", api::to_json(api::ResetPasswordRequest{token, "other-password"})).status, 400);
}

}  // namespace
}  // namespace devserver::testing
