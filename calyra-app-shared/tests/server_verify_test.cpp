// Response signatures: the exact signed layout, and each tampered part
// failing with its text.
#include <gtest/gtest.h>

#include <sodium.h>

#include <set>

#include "calyra_app_shared/server_verify.h"
#include "calyra_core/base64.h"

using namespace calyra_app_shared::server_verify;

namespace {

class ServerVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(key_.data(), secret_);
  }

  std::string sign_raw(std::string_view message, std::size_t drop = 0) const {
    std::uint8_t sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret_);
    return calyra_core::base64::encode(std::span<const std::uint8_t>(sig, sizeof sig - drop));
  }
  std::string sign(std::string_view nonce, std::uint16_t status, std::string_view body) const {
    return sign_raw(signed_message(nonce, status, body));
  }
  std::optional<std::string> verify(std::string_view nonce, std::uint16_t status, std::string_view body,
                                    std::optional<std::string> sig) const {
    return verify_response_signature(key_, nonce, status, body, sig);
  }

  PublicKey key_{};
  std::uint8_t secret_[crypto_sign_SECRETKEYBYTES]{};
};

constexpr const char* kNonce = "0123456789abcdef4123856789abcdef";
constexpr const char* kFails = "response signature does not verify";

TEST_F(ServerVerify, SignedMessageLayout) {
  std::string m = signed_message(kNonce, 200, "");
  ASSERT_EQ(m.size(), 85u);
  EXPECT_EQ(m.substr(0, 53), std::string("qiro-api-sig-v1\n") + kNonce + "\n200\n");
  std::uint8_t empty_digest[32];
  crypto_hash_sha256(empty_digest, nullptr, 0);
  EXPECT_EQ(m.substr(53), std::string(reinterpret_cast<const char*>(empty_digest), 32));
  EXPECT_EQ(signed_message(kNonce, 7, "x").substr(49, 4), "007\n");
}

TEST_F(ServerVerify, GoodSignaturePassesAndEachTamperedPartFails) {
  const std::string body = R"({"ok":true})";
  EXPECT_EQ(verify(kNonce, 200, body, sign(kNonce, 200, body)), std::nullopt);
  EXPECT_EQ(verify(kNonce, 204, "", sign(kNonce, 204, "")), std::nullopt);
  // replay of an answer made for another nonce
  EXPECT_EQ(verify("ffffffffffffffff4fffbfffffffffff", 200, body, sign(kNonce, 200, body)), kFails);
  EXPECT_EQ(verify(kNonce, 201, body, sign(kNonce, 200, body)), kFails);
  EXPECT_EQ(verify(kNonce, 200, body + " ", sign(kNonce, 200, body)), kFails);
  std::string other_label = signed_message(kNonce, 200, body);
  other_label[14] = '2';
  EXPECT_EQ(verify(kNonce, 200, body, sign_raw(other_label)), kFails);
  // a present signature is checked on the statuses that may come unsigned
  EXPECT_EQ(verify(kNonce, 503, "", sign(kNonce, 200, "")), kFails);
}

TEST_F(ServerVerify, MissingAndMalformedSignatures) {
  for (std::uint16_t status : {429, 502, 503, 504}) EXPECT_EQ(verify(kNonce, status, "busy", std::nullopt), std::nullopt);
  for (std::uint16_t status : {200, 401, 500}) {
    EXPECT_EQ(verify(kNonce, status, "", std::nullopt), "response is missing the server signature");
  }
  std::string good = sign(kNonce, 200, "");
  ASSERT_EQ(good.size(), 88u);
  EXPECT_EQ(verify(kNonce, 200, "", good.substr(0, 86)), "response signature is not base64");
  EXPECT_EQ(verify(kNonce, 200, "", good.substr(0, 40) + " " + good.substr(41)), "response signature is not base64");
  std::string m = signed_message(kNonce, 200, "");
  EXPECT_EQ(verify(kNonce, 200, "", sign_raw(m, 1)), "response signature has the wrong size");
  std::vector<std::uint8_t> long_sig(65, 1);
  EXPECT_EQ(verify(kNonce, 200, "", calyra_core::base64::encode(long_sig)), "response signature has the wrong size");
}

TEST(RequestNonce, FreshVersion4UuidHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string n = new_request_nonce();
    ASSERT_EQ(n.size(), 32u);
    EXPECT_EQ(n.find_first_not_of("0123456789abcdef"), std::string::npos) << n;
    EXPECT_EQ(n[12], '4') << n;
    EXPECT_NE(std::string("89ab").find(n[16]), std::string::npos) << n;
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
