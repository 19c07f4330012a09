// Storage usage, flags, error reports, account deletion, and the export and
// import of account data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "calyra_app_shared/api/account_records.h"
#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/mail_records.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"
#include "support/dev_client.h"

namespace devserver::testing {
namespace {

namespace api = calyra_app_shared::api;
using calyra_sync::EntityType;
using calyra_sync::SyncOperation;

// Drives a running development server through its HTTP routes, with one fresh account per test
// whose access token nearly every request carries. Several requests and answers pass through the
// same record types and parsers the client uses, so a change of JSON shape on either side fails
// here. Stored data comes from a sync push of one saved page, and the later checks read it back
// through other routes: usage, export, import and pull.
class AccountTest : public DevServerTest {
 protected:
  // The base set-up has to run first, since client() is used on the next line. sign_up gives the
  // access token first and the refresh token second.
  void SetUp() override {
    DevServerTest::SetUp();
    token = client().sign_up("a@example.com").first;
  }
  // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
  // runs on.
  void push_page(const std::string& uuid) {
    SyncOperation op{std::nullopt, "d1", EntityType::SavedPage, uuid, calyra_sync::OpKind::Create,
                     std::nullopt, nlohmann::json{{"title", "T"}, {"url", "https://example.com"}}, "2026-01-01 00:00:00.000"};
    ASSERT_EQ(client().call("POST", "/api/sync/push", calyra_sync::to_json(calyra_sync::PushRequest{"d1", {op}}), token).status, 200);
  }
  std::string token;
};

TEST_F(AccountTest, UsageAndFlagsReadAsTheClientReadsThem) {
  auto usage = api::parse_storage_usage_response(client().call("GET", "/api/account/usage", std::nullopt, token).body);
  ASSERT_TRUE(usage.has_value());
  EXPECT_EQ(usage->usage_bytes, 0u);
  EXPECT_FALSE(usage->quota_bytes.has_value());
  // The quota changes while the server runs, and the next usage request must already show it.
  // Before this the quota is absent, not zero.
  server().switches().set_quota(1000);
  push_page("5b0e6c9e-3f2a-4c1d-9a7b-1c2d3e4f5a6b");
  usage = api::parse_storage_usage_response(client().call("GET", "/api/account/usage", std::nullopt, token).body);
  ASSERT_TRUE(usage.has_value());
  EXPECT_GT(usage->usage_bytes, 0u);
  EXPECT_EQ(usage->quota_bytes, 1000u);
  EXPECT_TRUE(usage->percent.has_value());

  const auto flags = api::parse_feature_flags_response(client().call("GET", "/api/account/flags", std::nullopt, token).body);
  ASSERT_TRUE(flags.has_value());
  EXPECT_EQ(flags->flags, std::vector<std::string>{"email"});
  EXPECT_EQ(client().call("GET", "/api/account/flags").status, 401);
}

TEST_F(AccountTest, ErrorReportsTakeAnyJsonValue) {
  // The second report keeps its quotes inside the raw string, so it is a JSON string; the unquoted
  // words below are not JSON and get 400.
  for (const char* report : {R"({"message":"boom"})", R"("plain text")", "[1,2]"}) {
    EXPECT_EQ(client().call("POST", "/api/errors", std::string(report), token).status, 200) << report;
  }
  EXPECT_EQ(client().call("POST", "/api/errors", std::string("not json"), token).status, 400);
}

// The refused attempt comes first: the second request succeeds with the same token only if the
// wrong password left the account alone.
TEST_F(AccountTest, DeleteNeedsThePasswordAndRemovesTheAccount) {
  const Reply wrong = client().call("POST", "/api/account/delete", api::to_json(api::DeleteAccountRequest{"nope"}), token);
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(api::map_api_error(wrong.status, wrong.body).display(), "HTTP 403 Forbidden: wrong password");
  const Reply done = client().call("POST", "/api/account/delete", api::to_json(api::DeleteAccountRequest{"password1"}), token);
  EXPECT_EQ(done.status, 200);
  EXPECT_TRUE(nlohmann::json::parse(done.body).is_object());
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, token).status, 401);
  // Right credentials of a deleted account get 401, the same answer as an address that never
  // existed.
  EXPECT_EQ(client().call("POST", "/api/auth/login", api::to_json(api::LoginRequest{"a@example.com", "password1"})).status, 401);
}

TEST_F(AccountTest, ExportImportsIntoAnotherAccount) {
  const std::string page = "5b0e6c9e-3f2a-4c1d-9a7b-1c2d3e4f5a6b";
  push_page(page);
  const Reply exported = client().call("GET", "/api/account/export", std::nullopt, token);
  ASSERT_EQ(exported.status, 200);
  // These four bytes open a zip entry; an archive without entries would start with other bytes.
  // The explicit length keeps the comparison to exactly four.
  EXPECT_EQ(exported.body.substr(0, 4), std::string("PK\x03\x04", 4));

  const std::string other = client().sign_up("b@example.com").first;
  const auto imported = client().send("POST", "/api/account/import", exported.body, other, "application/zip");
  ASSERT_TRUE(imported.has_value()) << imported.error();
  ASSERT_EQ(imported->status, 200) << imported->body;
  // The count of imported items is not the count of pages: one pushed page gives 3, and the pull
  // below finds the same 3 operations.
  EXPECT_EQ(nlohmann::json::parse(imported->body),
            (nlohmann::json{{"imported", 3}, {"pages_restored", 1}, {"rejected", 0}}));
  const Reply pulled = client().call("POST", "/api/sync/pull", calyra_sync::to_json(calyra_sync::PullRequest{"d9", 0, {}, {}, {}}), other);
  EXPECT_EQ(calyra_sync::parse_pull_response(pulled.body)->operations.size(), 3u);
  EXPECT_EQ(client().call("GET", "/api/saved_pages/" + page + "/content", std::nullopt, other).status, 200);

  // The fixed part of a zip entry header alone takes 30 bytes, so 40 bytes cannot reach the
  // directory at the archive's end. The server must still answer with a status instead of dropping
  // the request.
  const auto damaged = client().send("POST", "/api/account/import", exported.body.substr(0, 40), other, "application/zip");
  ASSERT_TRUE(damaged.has_value());
  EXPECT_EQ(damaged->status, 400);
}

TEST_F(AccountTest, MailStatusListsTheProviders) {
  const Reply r = client().call("GET", "/api/mail/status", std::nullopt, token);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(nlohmann::json::parse(r.body), (nlohmann::json{{"enabled", true}, {"providers", {"gmail", "outlook"}}}));
  // The %2F keeps the slash inside one path segment, as part of the account's id.
  EXPECT_EQ(client().call("DELETE", "/api/mail/accounts/a%2Fb", std::nullopt, token).status, 404);
}

}  // namespace
}  // namespace devserver::testing
