// Passwords and recovery codes leave memory when the call that needed them
// ends: every buffer that held one goes through the wipe (the wipe's test
// observer sees each buffer just before it is zeroed).
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/local/vaults.h"
#include "calyra_core/db.h"
#include "calyra_vault_crypto/recovery_code.h"
#include "calyra_vault_crypto/secret_key.h"
#include "calyra_vault_crypto/unlocked_keys.h"
#include "support/stand_in_server.h"

namespace calyra_app_shared {
namespace {

namespace crypto = calyra_vault_crypto;

std::mutex seen_lock;
std::vector<std::string> seen;

void remember(std::span<const std::uint8_t> bytes) {
  const std::lock_guard guard(seen_lock);
  seen.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class SecretWipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    crypto::set_wipe_observer(&remember);
  }
  void TearDown() override {
    crypto::set_wipe_observer(nullptr);
    seen.clear();
  }

  // How many wiped buffers held `secret` (and `with`, when given).
  static std::size_t wiped_holding(std::string_view secret, std::string_view with = {}) {
    const std::lock_guard guard(seen_lock);
    std::size_t n = 0;
    for (const std::string& buffer : seen) {
      if (buffer.find(secret) != std::string::npos && buffer.find(with) != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_F(SecretWipeTest, ATextMovedInWipesTheInlineBufferItCameFrom) {
  std::string short_text = "pw-short";
  const crypto::WipedString taken(std::move(short_text));
  EXPECT_EQ(std::string_view(taken), "pw-short");
  for (std::size_t i = 0; i < short_text.capacity(); ++i) EXPECT_EQ(short_text.data()[i], '\0') << i;

  std::string assigned = "pw-other";
  crypto::WipedString target;
  target = std::move(assigned);
  for (std::size_t i = 0; i < assigned.capacity(); ++i) EXPECT_EQ(assigned.data()[i], '\0') << i;
}

// The sign-in body and the call's JSON body are wiped once they were sent,
// and so is libcurl's own copy of the request, whose head and body it joins
// in one buffer before it sends them.
TEST_F(SecretWipeTest, TheRequestRoadWipesTheBodiesAndLibcurlsCopy) {
  testing::StandInServer server;
  ASSERT_TRUE(server.running());
  auto client = server.signed_in_client("wipe@example.com");
  ASSERT_TRUE(client);
  seen.clear();

  const std::string login_password = "pw-login-61730";
  {
    http::Request request{"POST", client->base_url() + "/api/auth/login", {}, std::nullopt};
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = api::to_json(api::LoginRequest{"wipe@example.com", login_password});
    auto answer = api::send_signed(*client, std::move(request));
    ASSERT_TRUE(answer) << answer.error().display();
  }
  EXPECT_GE(wiped_holding(login_password, R"("password":)"), 1u);
  EXPECT_GE(wiped_holding(login_password, "POST /api/auth/login"), 1u);

  const std::string call_password = "pw-call-90412";
  auto answer = api::call_no_content(*client, "/api/error-reports",
                                     R"({"password":")" + call_password + R"("})");
  (void)answer;  // whatever the server thinks of it: the body went out
  // The call's body, the request's copy of it and libcurl's.
  EXPECT_GE(wiped_holding(call_password), 3u);
  EXPECT_GE(wiped_holding(call_password, "POST /api/error-reports"), 1u);
}

// Signed out, an account call is not sent at all.
TEST_F(SecretWipeTest, WithoutASessionTheCallFailsBeforeItIsSent) {
  testing::StandInServer server;
  ASSERT_TRUE(server.running());
  auto client = server.signed_in_client("nobody@example.com");
  ASSERT_TRUE(client);
  client->set_tokens(std::nullopt);
  seen.clear();
  auto answer = api::call_json(*client, api::Call{"POST", "/api/auth/me", {}, R"({"k":"pw-unsent-3301"})", {}});
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().is<api::SessionExpired>());
  EXPECT_EQ(answer.error().display(), "session expired \u2014 sign in again");
  EXPECT_EQ(wiped_holding("pw-unsent-3301", "POST"), 0u);  // libcurl never built it
}

// The vault commands wipe the passwords and codes they are given, and the
// key derivation's input, the recovery code in its normalised form.
TEST_F(SecretWipeTest, TheVaultCommandsAndTheKeyDerivationWipeTheirSecrets) {
  auto db = calyra_core::db::init(calyra_core::sql::Connection::open_in_memory().value());
  ASSERT_TRUE(db);
  auto created = local::create_vault(*db, "Private", "pw-vault-41173", {"todo"});
  ASSERT_TRUE(created) << created.error();
  const std::string code = created->recovery_code;
  std::string normalized(crypto::normalize_recovery_code(code));
  EXPECT_GE(wiped_holding("pw-vault-41173"), 1u);
  EXPECT_GE(wiped_holding(normalized), 1u);  // derived from at creation
  crypto::vaults::remove_key(created->uuid);

  seen.clear();
  std::string typed = code;
  for (char& c : typed) c = static_cast<char>(c == '-' ? ' ' : std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(local::unlock_vault_with_recovery(*db, created->uuid, typed));
  EXPECT_GE(wiped_holding(typed), 1u);
  EXPECT_GE(wiped_holding(normalized), 1u);

  seen.clear();
  ASSERT_TRUE(local::change_vault_password(*db, created->uuid, "pw-vault-41173", "pw-new-88215"));
  EXPECT_GE(wiped_holding("pw-vault-41173"), 1u);
  EXPECT_GE(wiped_holding("pw-new-88215"), 1u);

  seen.clear();
  ASSERT_TRUE(local::change_vault_password_with_recovery(*db, created->uuid, code, "pw-third-11920"));
  EXPECT_GE(wiped_holding(code), 1u);
  EXPECT_GE(wiped_holding(normalized), 1u);
  EXPECT_GE(wiped_holding("pw-third-11920"), 1u);

  seen.clear();
  ASSERT_TRUE(local::unlock_vault(*db, created->uuid, "pw-third-11920"));
  EXPECT_GE(wiped_holding("pw-third-11920"), 1u);
  crypto::vaults::remove_key(created->uuid);
}

}  // namespace
}  // namespace calyra_app_shared
