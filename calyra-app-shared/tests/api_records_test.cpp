// Account and mail API records: written texts, reading rules with exact
// error texts, and format_bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calyra_app_shared/api/account_records.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/format_bytes.h"
#include "calyra_app_shared/api/mail_records.h"

using namespace calyra_app_shared::api;

namespace {

// The expected column serves both outcomes: the text show makes of a parsed record, or the exact
// error text.
struct Case {
  const char* body;
  const char* expected;
};

// Makes an absent value visible as "none", so a row can tell it from an empty string.
std::string opt(const std::optional<std::string>& v) { return v ? *v : "none"; }
std::string opt(const std::optional<std::uint64_t>& v) { return v ? std::to_string(*v) : "none"; }

// Runs every case through parse and describes a success with show.
template <class T>
void check(std::string_view name, const std::vector<Case>& cases,
           calyra_core::json::Result<T> (*parse)(std::string_view), std::function<std::string(const T&)> show) {
  for (const auto& c : cases) {
    auto r = parse(c.body);
    // A failed row does not end the loop, and the name and body in the message tell which one it
    // was.
    EXPECT_EQ(r ? show(*r) : r.error().display(), c.expected) << name << ": " << c.body;
  }
}

TEST(ApiRecords, AuthResponses) {
  // The record type is spelled out because it cannot be deduced from a lambda passed as
  // std::function. Records may come as objects or as arrays in field order, and unknown members
  // such as user are skipped. Columns count from 1 and show where reading stopped:
  // {"access_token":"a"} is 20 characters long, so the missing field is noticed at the closing
  // brace. The duplicate is refused at column 34, the end of the second key, before its value is
  // read.
  check<AuthResponse>("auth",
                      {
                          {R"({"access_token":"a","refresh_token":"r","user":{}})", "a r"},
                          {R"(["a","r"])", "a r"},
                          {R"({"access_token":"a"})", "missing field `refresh_token` at line 1 column 20"},
                          {R"(["a"])", "invalid length 1, expected struct AuthResponse with 2 elements at line 1 column 5"},
                          {"null", "invalid type: null, expected struct AuthResponse at line 1 column 4"},
                          {R"({"access_token":"a","access_token":"b","refresh_token":"r"})",
                           "duplicate field `access_token` at line 1 column 34"},
                      },
                      parse_auth_response, [](const AuthResponse& a) { return a.access_token + " " + a.refresh_token; });
  // The refresh token may be missing, null or left off the end of the array, all giving "none".
  // The length error for [] still counts it, hence "2 elements" although one is enough.
  check<RefreshResponse>(
      "refresh",
      {
          {R"({"access_token":"a"})", "a none"},
          {R"({"access_token":"a","refresh_token":null})", "a none"},
          {R"({"access_token":"a","refresh_token":"r"})", "a r"},
          {R"(["a"])", "a none"},
          {"[]", "invalid length 0, expected struct RefreshResponse with 2 elements at line 1 column 2"},
          {R"({"refresh_token":"r"})", "missing field `access_token` at line 1 column 21"},
      },
      parse_refresh_response, [](const RefreshResponse& a) { return a.access_token + " " + opt(a.refresh_token); });
  // Nothing is converted to a boolean: both 1 and "true" are refused, with the column at the end
  // of the offending value.
  check<MeResponse>(
      "me",
      {
          {R"({"user_id":"u","email":"e","email_verified":true})", "u e true"},
          {R"(["u","e",false])", "u e false"},
          {R"({"user_id":"u","email":"e","email_verified":1})",
           "invalid type: integer `1`, expected a boolean at line 1 column 45"},
          {R"({"user_id":"u","email":"e","email_verified":"true"})",
           "invalid type: string \"true\", expected a boolean at line 1 column 50"},
          {R"(["u","e"])", "invalid length 2, expected struct MeResponse with 3 elements at line 1 column 9"},
      },
      parse_me_response,
      [](const MeResponse& m) { return m.user_id + " " + m.email + (m.email_verified ? " true" : " false"); });
}

TEST(ApiRecords, AccountResponses) {
  // The two kinds of refusal differ: -5 is an integer outside the range and so an invalid value,
  // while 2.5 is an invalid type. For percent, a whole number such as 50 is accepted as well as
  // 12.5.
  check<StorageUsageResponse>(
      "usage",
      {
          {R"({"usage_bytes":5})", "5 none none"},
          {R"({"usage_bytes":5,"quota_bytes":10,"percent":50})", "5 10 50.000000"},
          {R"({"usage_bytes":5,"quota_bytes":null,"percent":12.5})", "5 none 12.500000"},
          {"[5]", "5 none none"},
          {"[]", "invalid length 0, expected struct StorageUsageResponse with 3 elements at line 1 column 2"},
          {R"({"usage_bytes":5,"quota_bytes":-5})", "invalid value: integer `-5`, expected u64 at line 1 column 33"},
          {R"({"usage_bytes":5,"quota_bytes":2.5})",
           "invalid type: floating point `2.5`, expected u64 at line 1 column 34"},
          {R"({"usage_bytes":5,"percent":"x"})", "invalid type: string \"x\", expected f64 at line 1 column 30"},
          {R"({"quota_bytes":1})", "missing field `usage_bytes` at line 1 column 17"},
      },
      parse_storage_usage_response, [](const StorageUsageResponse& u) {
        // std::to_string writes a double with six decimals, which is why 50 is expected as
        // 50.000000.
        return std::to_string(u.usage_bytes) + " " + opt(u.quota_bytes) + " " +
               (u.percent ? std::to_string(*u.percent) : "none");
      });
  // Missing flags mean an empty list, for {} and [] alike, but an explicit null is an error,
  // unlike the optional fields of the other records. A surplus array element is reported as
  // trailing characters where it starts: in [["a"],1] the 1 is the eighth character.
  check<FeatureFlagsResponse>("flags",
                              {
                                  {"{}", ""},
                                  {"[]", ""},
                                  {R"({"flags":["a","b"]})", " a b"},
                                  {R"([["a"]])", " a"},
                                  {R"({"flags":null})", "invalid type: null, expected a sequence at line 1 column 13"},
                                  {R"({"flags":["a",1]})", "invalid type: integer `1`, expected a string at line 1 column 15"},
                                  {R"([["a"],1])", "trailing characters at line 1 column 8"},
                                  {"7", "invalid type: integer `7`, expected struct FeatureFlagsResponse at line 1 column 1"},
                              },
                              parse_feature_flags_response, [](const FeatureFlagsResponse& f) {
                                // Every flag brings its own leading blank, so no flags give an
                                // empty text.
                                std::string s;
                                for (const auto& x : f.flags) s += " " + x;
                                return s;
                              });
}

TEST(ApiRecords, MailResponses) {
  check<OAuthStartResponse>(
      "oauth",
      {
          {R"({"auth_url":"https://x/y?z=1"})", "https://x/y?z=1"},
          {"[]", "invalid length 0, expected struct OAuthStartResponse with 1 element at line 1 column 2"},
          {"{}", "missing field `auth_url` at line 1 column 2"},
      },
      parse_oauth_start_response, [](const OAuthStartResponse& o) { return o.auth_url; });
  // The JSON name is expiresAt although the field is expires_at. The underscore spelling counts as
  // an unknown member, so that row fails at its closing brace, column 28.
  check<MailTokenResponse>(
      "mail token",
      {
          {R"({"token":"t","expiresAt":5})", "t 5"},
          {R"(["t",5])", "t 5"},
          {R"({"token":"t","expiresAt":"5"})", "invalid type: string \"5\", expected u64 at line 1 column 28"},
          {R"({"token":"t","expiresAt":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 28"},
          {R"({"token":"t","expires_at":5})", "missing field `expiresAt` at line 1 column 28"},
          {R"(["t"])", "invalid length 1, expected struct MailTokenResponse with 2 elements at line 1 column 5"},
      },
      parse_mail_token_response,
      [](const MailTokenResponse& t) { return t.token + " " + std::to_string(t.expires_at); });
}

TEST(ApiRecords, RequestBodies) {
  EXPECT_EQ(to_json(LoginRequest{"a@b.c", "pw\"1"}), R"({"email":"a@b.c","password":"pw\"1"})");
  // An absent acquisition source is left out of the body altogether, as is the device id of
  // RefreshRequest below.
  EXPECT_EQ(to_json(RegisterRequest{"a@b.c", "pw", std::nullopt}), R"({"email":"a@b.c","password":"pw"})");
  EXPECT_EQ(to_json(RegisterRequest{"a@b.c", "pw", "ad"}),
            R"({"email":"a@b.c","password":"pw","acquisition_source":"ad"})");
  EXPECT_EQ(to_json(RefreshRequest{"r", std::nullopt}), R"({"refresh_token":"r"})");
  EXPECT_EQ(to_json(RefreshRequest{"r", "dev"}), R"({"refresh_token":"r","device_id":"dev"})");
  EXPECT_EQ(to_json(VerifyEmailRequest{"t"}), R"({"token":"t"})");
  EXPECT_EQ(to_json(RequestResetRequest{"a@b.c"}), R"({"email":"a@b.c"})");
  EXPECT_EQ(to_json(ResetPasswordRequest{"t", "n"}), R"({"token":"t","new_password":"n"})");
  EXPECT_EQ(to_json(DeleteAccountRequest{"p"}), R"({"password":"p"})");
  // Here an absent quota is written as null instead of being left out, so the member is present
  // either way.
  EXPECT_EQ(to_json(StorageUsage{5, std::nullopt}), R"({"usage_bytes":5,"quota_bytes":null})");
  EXPECT_EQ(to_json(StorageUsage{5, 10}), R"({"usage_bytes":5,"quota_bytes":10})");
}

TEST(FormatBytes, Table) {
  constexpr std::uint64_t KiB = 1024, MiB = KiB * KiB, GiB = MiB * KiB;
  // The units step by 1024 although they are labelled KB, MB and GB. KB values are rounded to
  // whole numbers with ties going to the even one: 1536 is 1.5 and gives 2, and 2560 is 2.5 and
  // also gives 2. The unit is chosen before rounding, so one byte below a MiB reads "1024 KB", not
  // "1.0 MB". MB values have one decimal below 100 and none from there on. GB is the last unit and
  // keeps its decimal at any tested size, up to 2^34 GB for the largest input.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},           {1023, "1023 B"},         {1024, "1 KB"},           {1536, "2 KB"},
      {2560, "2 KB"},       {MiB - 1, "1024 KB"},     {MiB, "1.0 MB"},          {150 * MiB, "150 MB"},
      {100 * MiB, "100 MB"}, {99 * MiB + MiB / 2, "99.5 MB"}, {GiB, "1.0 GB"}, {5 * GiB / 2, "2.5 GB"},
      {UINT64_MAX, "17179869184.0 GB"},
  };
  for (auto [bytes, text] : cases) EXPECT_EQ(format_bytes(bytes), text) << bytes;
}

}  // namespace
