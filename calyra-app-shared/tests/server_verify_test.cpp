#include "calyra_app_shared/server_verify.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <set>

#include "support/test_signer.h"

namespace calyra_app_shared::server_verify {
namespace {

using testing::TestSigner;
using testing::to_base64;

const std::string kNonce = "0123456789abcdef4123856789abcdef";

TEST(NonceTest, RandomVersionFourUuidInHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string nonce = new_request_nonce();
    ASSERT_EQ(nonce.size(), 32u);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos) << nonce;
    EXPECT_EQ(nonce[12], '4') << nonce;
    EXPECT_NE(std::string("89ab").find(nonce[16]), std::string::npos) << nonce;
    seen.insert(nonce);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(SignedMessageTest, ExactByteLayout) {
  const std::string message = signed_message(kNonce, 200, "");
  ASSERT_EQ(message.size(), 85u);
  EXPECT_EQ(message.substr(0, 53), "qiro-api-sig-v1\n" + kNonce + "\n200\n");
  unsigned char empty_digest[SHA256_DIGEST_LENGTH];
  SHA256(nullptr, 0, empty_digest);
  EXPECT_EQ(message.substr(53), std::string(reinterpret_cast<char*>(empty_digest), 32));
  EXPECT_EQ(signed_message(kNonce, 7, "x").substr(49, 4), "007\n");
}

TEST(VerifyResponseSignatureTest, Outcomes) {
  const TestSigner signer;
  const std::string body = R"({"ok":true})";
  const std::string good = signer.sign_answer(kNonce, 200, body);
  std::string bad_char = good;
  bad_char[10] = bad_char[10] == 'A' ? 'B' : 'A';
  const std::string other_nonce = "ffffffffffffffff4fffbfffffffffff";

  struct Case {
    const char* name;
    std::uint16_t status;
    std::string body;
    std::optional<std::string> signature;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {"good", 200, body, good, std::nullopt},
      {"signed 503 checked and good", 503, "", signer.sign_answer(kNonce, 503, ""), std::nullopt},
      {"empty 204", 204, "", signer.sign_answer(kNonce, 204, ""), std::nullopt},
      {"unsigned 429", 429, "slow down", std::nullopt, std::nullopt},
      {"unsigned 502", 502, "", std::nullopt, std::nullopt},
      {"unsigned 503", 503, "", std::nullopt, std::nullopt},
      {"unsigned 504", 504, "", std::nullopt, std::nullopt},
      {"unsigned 200", 200, body, std::nullopt, "response is missing the server signature"},
      {"unsigned 401", 401, "", std::nullopt, "response is missing the server signature"},
      {"unsigned 500", 500, "", std::nullopt, "response is missing the server signature"},
      {"no padding", 200, body, good.substr(0, good.size() - 2), "response signature is not base64"},
      {"space inside", 200, body, good.substr(0, 40) + " " + good.substr(41),
       "response signature is not base64"},
      {"url alphabet", 200, body, std::string(86, '_') + "==", "response signature is not base64"},
      {"empty text", 200, body, "", "response signature has the wrong size"},
      {"63 bytes", 200, body, to_base64(std::string(63, 'x')), "response signature has the wrong size"},
      {"65 bytes", 200, body, to_base64(std::string(65, 'x')), "response signature has the wrong size"},
      {"replayed for another nonce", 200, body, signer.sign_answer(other_nonce, 200, body),
       "response signature does not verify"},
      {"status 201 for 200", 201, body, good, "response signature does not verify"},
      {"other body", 200, body + " ", good, "response signature does not verify"},
      {"other label", 200, body,
       signer.sign("qiro-api-sig-v2\n" + signed_message(kNonce, 200, body).substr(16)),
       "response signature does not verify"},
      {"503 with a wrong signature", 503, "", good, "response signature does not verify"},
      {"changed byte", 200, body, bad_char, "response signature does not verify"},
      {"other key", 200, body, TestSigner().sign_answer(kNonce, 200, body), "response signature does not verify"},
  };
  for (const auto& c : cases) {
    const auto result = verify_response_signature(signer.public_key(), kNonce, c.status, c.body,
                                                  c.signature ? std::optional<std::string_view>(*c.signature)
                                                              : std::nullopt);
    if (c.failure) {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.failure) << c.name;
    } else {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error());
    }
  }
}

TEST(VerifyResponseSignatureTest, ScalarAtOrAboveTheGroupOrderIsRefused) {
  const TestSigner signer;
  const std::string body = "b";
  std::string raw(64, '\0');
  // s + L encodes a non-canonical scalar that checks the same point; RFC 8032
  // refuses it.
  const auto b64 = signer.sign_answer(kNonce, 200, body);
  unsigned char sig[64];
  std::size_t len = 0;
  ASSERT_EQ(sodium_base642bin(sig, sizeof sig, b64.data(), b64.size(), nullptr, &len, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  static const unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                           0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                           0,    0,    0,    0,    0,    0,    0,    0,
                                           0,    0,    0,    0,    0,    0,    0,    0x10};
  sodium_add(sig + 32, kOrder, 32);
  ASSERT_LT(sig[63], 0x20);  // still 253 bits, so the sum did not wrap
  const std::string tampered =
      to_base64(std::string_view(reinterpret_cast<const char*>(sig), sizeof sig));
  EXPECT_EQ(verify_response_signature(signer.public_key(), kNonce, 200, body, tampered).error(),
            "response signature does not verify");
}

TEST(SignatureHeaderTest, FirstPrintableValueOnly) {
  http::Response response;
  response.headers = {{"X-Qiro-Signature", "first"}, {"x-qiro-signature", "second"}};
  EXPECT_EQ(signature_header(response), "first");
  response.headers = {{"x-qiro-signature", "tab\tok"}};
  EXPECT_EQ(signature_header(response), "tab\tok");
  response.headers = {{"x-qiro-signature", "caf\xc3\xa9"}, {"x-qiro-signature", "later"}};
  EXPECT_EQ(signature_header(response), std::nullopt);
  response.headers = {{"x-qiro-signature", std::string("nul\0", 4)}};
  EXPECT_EQ(signature_header(response), std::nullopt);
  response.headers = {};
  EXPECT_EQ(signature_header(response), std::nullopt);
}

TEST(DecodeVerifyingKeyTest, StartUpTexts) {
  const TestSigner signer;
  const auto key = decode_verifying_key(signer.public_key_b64());
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, signer.public_key());
  EXPECT_TRUE(decode_verifying_key(ServerConfig{}.signing_pubkey_b64).has_value());
  EXPECT_EQ(decode_verifying_key("not base64!").error(), "API_SIGNING_PUBKEY_B64 must be base64");
  EXPECT_EQ(decode_verifying_key(to_base64(std::string(31, 'k'))).error(),
            "API_SIGNING_PUBKEY_B64 must decode to 32 bytes");
  // y = 2 is not the y coordinate of any curve point.
  std::string not_a_point(32, '\0');
  not_a_point[0] = 2;
  EXPECT_EQ(decode_verifying_key(to_base64(not_a_point)).error(),
            "API_SIGNING_PUBKEY_B64 must be a valid Ed25519 key");
}

}  // namespace
}  // namespace calyra_app_shared::server_verify
