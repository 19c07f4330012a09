// Response signatures: the exact signed layout, and each tampered part
// failing with its text.
#include <gtest/gtest.h>

#include <sodium.h>

#include <set>

#include "calyra_app_shared/server_verify.h"
#include "calyra_core/base64.h"

using namespace calyra_app_shared::server_verify;

namespace {

// Each test gets a fresh key pair and plays the server's part with it. In verify(), an empty
// result means the signature was accepted, otherwise it holds the error text; an empty `sig`
// stands for an answer without the header.
class ServerVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init returns 1 when the library was already set up by an earlier test, so only a
    // negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(key_.data(), secret_);
  }

  // Signs any bytes, not just a well-formed message. `drop` cuts bytes off the end of the finished
  // signature: 1 leaves 63 of 64, which is still good base64 but the wrong size.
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
  // 16 bytes of label with its newline, 32 of nonce, a newline, 3 status digits and a newline make
  // 53; the 32-byte digest brings it to 85.
  ASSERT_EQ(m.size(), 85u);
  EXPECT_EQ(m.substr(0, 53), std::string("qiro-api-sig-v1\n") + kNonce + "\n200\n");
  std::uint8_t empty_digest[32];
  crypto_hash_sha256(empty_digest, nullptr, 0);
  // The body enters as the raw SHA-256 bytes, not as hex, and an empty body still has a digest.
  EXPECT_EQ(m.substr(53), std::string(reinterpret_cast<const char*>(empty_digest), 32));
  // The status starts at 16 + 32 + 1 = 49 and is padded to three digits, so the digest stays at
  // offset 53 even for a status of 7.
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
  // Index 14 is the final character of the label, so "v1" turns into "v2". The signature is
  // genuine for that message, which leaves the label as the only reason to refuse it.
  other_label[14] = '2';
  EXPECT_EQ(verify(kNonce, 200, body, sign_raw(other_label)), kFails);
  // a present signature is checked on the statuses that may come unsigned
  EXPECT_EQ(verify(kNonce, 503, "", sign(kNonce, 200, "")), kFails);
}

TEST_F(ServerVerify, MissingAndMalformedSignatures) {
  // These four statuses may arrive without a signature; on others, such as those below, a missing
  // one is an error.
  for (std::uint16_t status : {429, 502, 503, 504}) EXPECT_EQ(verify(kNonce, status, "busy", std::nullopt), std::nullopt);
  for (std::uint16_t status : {200, 401, 500}) {
    EXPECT_EQ(verify(kNonce, status, "", std::nullopt), "response is missing the server signature");
  }
  std::string good = sign(kNonce, 200, "");
  // 64 bytes encode to 86 symbols and two padding signs. Cutting at 86 therefore removes only the
  // padding, and the text must still be refused.
  ASSERT_EQ(good.size(), 88u);
  EXPECT_EQ(verify(kNonce, 200, "", good.substr(0, 86)), "response signature is not base64");
  // The space replaces one symbol, so the length stays 88 and only the character itself can be at
  // fault.
  EXPECT_EQ(verify(kNonce, 200, "", good.substr(0, 40) + " " + good.substr(41)), "response signature is not base64");
  std::string m = signed_message(kNonce, 200, "");
  EXPECT_EQ(verify(kNonce, 200, "", sign_raw(m, 1)), "response signature has the wrong size");
  // One byte too many, the other side of the 63-byte case above; both decode well and fail on size
  // alone.
  std::vector<std::uint8_t> long_sig(65, 1);
  EXPECT_EQ(verify(kNonce, 200, "", calyra_core::base64::encode(long_sig)), "response signature has the wrong size");
}

TEST_F(ServerVerify, OnlyTheSignersKeyAndCanonicalScalarsVerify) {
  const std::string body = R"({"ok":true})";
  PublicKey other_key{};
  std::uint8_t other_secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(other_key.data(), other_secret);
  // Message and signature belong together here; only the key differs.
  EXPECT_EQ(verify_response_signature(other_key, kNonce, 200, body, sign(kNonce, 200, body)), kFails);

  // s + L checks the same point, but RFC 8032 refuses a scalar at or above
  // the group order.
  auto sig = calyra_core::base64::decode(sign(kNonce, 200, body)).value();
  static const std::uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                          0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                          0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  // The scalar s is the second half of the signature, stored with its lowest byte first, which is
  // also the order sodium_add carries in.
  sodium_add(sig.data() + 32, kOrder, 32);
  ASSERT_LT(sig[63], 0x20);  // the sum did not wrap
  EXPECT_EQ(verify(kNonce, 200, body, calyra_core::base64::encode(sig)), kFails);

  // Symbols of the URL-safe alphabet are not standard base64.
  std::string url_safe = sign(kNonce, 200, body);
  url_safe[0] = '-';
  EXPECT_EQ(verify(kNonce, 200, body, url_safe), "response signature is not base64");
}

TEST(SignatureHeader, FirstPrintableValueOnly) {
  calyra_app_shared::http::Response response;
  // Header names match whatever their case, and of two values the first one wins.
  response.headers = {{"X-Qiro-Signature", "first"}, {"x-qiro-signature", "second"}};
  EXPECT_EQ(signature_header(response), "first");
  response.headers = {{"x-qiro-signature", "tab\tok"}};
  EXPECT_EQ(signature_header(response), "tab\tok");
  // Only the first header is read; a value with other bytes counts as none.
  response.headers = {{"x-qiro-signature", "caf\xc3\xa9"}, {"x-qiro-signature", "later"}};
  EXPECT_EQ(signature_header(response), std::nullopt);
  // The explicit length keeps the zero byte in the value; built from the literal alone, the string
  // would end before it.
  response.headers = {{"x-qiro-signature", std::string("nul\0", 4)}};
  EXPECT_EQ(signature_header(response), std::nullopt);
  response.headers = {};
  EXPECT_EQ(signature_header(response), std::nullopt);
}

TEST(DecodePublicKey, StartUpTexts) {
  PublicKey key{};
  std::uint8_t secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(key.data(), secret);
  EXPECT_EQ(decode_public_key(calyra_core::base64::encode(key)), key);
  // The key a default configuration carries must itself pass the start-up check.
  EXPECT_TRUE(decode_public_key(calyra_app_shared::ServerConfig{}.signing_pubkey_b64).has_value());
  EXPECT_EQ(decode_public_key("not base64!").error(), "API_SIGNING_PUBKEY_B64 must be base64");
  EXPECT_EQ(decode_public_key(calyra_core::base64::encode(std::vector<std::uint8_t>(31, 7))).error(),
            "API_SIGNING_PUBKEY_B64 must decode to 32 bytes");
  // y = 2 is the y coordinate of no curve point.
  std::vector<std::uint8_t> not_a_point(32, 0);
  // The encoding puts the lowest byte first, so a 2 in byte 0 gives y = 2.
  not_a_point[0] = 2;
  EXPECT_EQ(decode_public_key(calyra_core::base64::encode(not_a_point)).error(),
            "API_SIGNING_PUBKEY_B64 must be a valid Ed25519 key");
}

TEST(RequestNonce, FreshVersion4UuidHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string n = new_request_nonce();
    ASSERT_EQ(n.size(), 32u);
    EXPECT_EQ(n.find_first_not_of("0123456789abcdef"), std::string::npos) << n;
    // In a UUID without dashes, digit 12 is the version and digit 16 holds the variant, whose two
    // fixed bits allow only 8, 9, a or b.
    EXPECT_EQ(n[12], '4') << n;
    EXPECT_NE(std::string("89ab").find(n[16]), std::string::npos) << n;
    seen.insert(n);
  }
  // The set drops repeats, so 100 entries mean that no two nonces were equal.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
