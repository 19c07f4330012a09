/*
 * Makes and checks the server's credentials. Passwords go through salted Argon2id, while secret
 * tokens get a plain SHA-256 digest that can be used as a lookup key. Access tokens are built by
 * encoding the claims and signing the encoded text; reading one recomputes the signature first and
 * parses the claims only if it matches. The hex, base64url and HMAC helpers are shared by these
 * paths.
 */
#include "credentials.h"

#include <argon2.h>
#include <sodium.h>

#include <chrono>
#include <vector>

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/random.h"
#include "calyra_core/try.h"

namespace devserver {
namespace {

namespace json = calyra_core::json;

// Small on purpose: a stand-in server hashes a password at every sign-in of
// every test, and its accounts guard nothing of value.
constexpr std::uint32_t kArgonPasses = 2;
// 4096 KiB is 4 MiB per hash. The encoded hash records its own passes, memory and lanes, so
// changing these values leaves stored hashes verifiable.
constexpr std::uint32_t kArgonMemoryKib = 4096;
constexpr std::uint32_t kArgonLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Written into each token but not consulted when one is read: read_access_token computes
// HMAC-SHA-256 whatever the header says.
constexpr std::string_view kJwtHeader = R"({"alg":"HS256","typ":"JWT"})";

// The high half of a byte comes first, so 0x2f becomes "2f".
std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string base64url(std::string_view bytes) {
  // The length counts the closing NUL: 3 bytes encode to 4 characters, size is 5, and the resize
  // below brings it back to 4.
  const std::size_t size = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(size - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> unbase64url(std::string_view text) {
  // Decoding never yields more bytes than there are characters, so this is room enough; length
  // then gives the real size.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  // With no end pointer passed, the call fails unless the whole text was consumed, so stray
  // characters and "=" padding are refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Returns the 32 raw bytes, which may include NUL, so the result has to be handled by size and
// encoded before it goes into text.
std::string mac(const JwtKey& key, std::string_view signing_input) {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(signing_input.data()),
                                signing_input.size());
  crypto_auth_hmacsha256_final(&state, out);
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

json::Result<AccessClaims> parse_claims(std::string_view payload) {
  static constexpr json::Field kFields[] = {
      {"sub", json::Need::Required}, {"exp", json::Need::Required}, {"jti", json::Need::Required}};
  return json::parse_struct<AccessClaims>(
      payload, {"Claims", kFields}, [](AccessClaims& c, std::size_t index, json::Reader& in) -> json::Result<void> {
        if (index == 0) return json::assign(c.user_id, in.read_string());
        if (index == 1) return json::assign(c.expires_at, in.read_i64());
        return json::assign(c.token_id, in.read_string());
      });
}

}  // namespace

// The salt is new on each call, so hashing one password twice gives two different strings; compare
// through password_matches, not by equality.
std::string hash_password(std::string_view password) {
  std::uint8_t salt[kSaltBytes];
  calyra_core::secure_random_bytes(salt, sizeof salt);
  const std::size_t length = argon2_encodedlen(kArgonPasses, kArgonMemoryKib, kArgonLanes, kSaltBytes, kHashBytes,
                                               Argon2_id);
  std::string encoded(length, '\0');
  argon2id_hash_encoded(kArgonPasses, kArgonMemoryKib, kArgonLanes, password.data(), password.size(), salt,
                        sizeof salt, kHashBytes, encoded.data(), encoded.size());
  // The buffer has room for the closing NUL, which must not become part of the stored string.
  encoded.resize(encoded.find('\0'));
  return encoded;
}

bool password_matches(const std::string& encoded, std::string_view password) {
  // The salt and cost settings are read out of the encoded string. A string that is not a valid
  // hash gives an error code, which counts as no match.
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

std::string new_secret_token() {
  std::uint8_t bytes[32];
  calyra_core::secure_random_bytes(bytes, sizeof bytes);
  return hex(bytes, sizeof bytes);
}

// Has no salt, unlike a password hash: the same token must give the same digest every time, since
// the store is searched by it.
std::string token_digest(std::string_view token) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return hex(digest, sizeof digest);
}

std::string issue_access_token(const JwtKey& key, const AccessClaims& claims) {
  json::Writer payload;
  payload.begin_object()
      .member("sub", claims.user_id)
      .key("exp").integer(claims.expires_at)
      .member("jti", claims.token_id)
      .end_object();
  std::string input = base64url(kJwtHeader) + "." + base64url(payload.text());
  return input + "." + base64url(mac(key, input));
}

// In "aaa.bbb.ccc" the dots are at 3 and 7: the signed input is "aaa.bbb", the signature "ccc" and
// the payload "bbb". A further dot would fall into the signature and fail to decode.
std::optional<AccessClaims> read_access_token(const JwtKey& key, std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view input = token.substr(0, second);
  const auto signature = unbase64url(token.substr(second + 1));
  if (!signature) return std::nullopt;
  const std::string expected = mac(key, input);
  // Sizes are compared first because sodium_memcmp reads the same number of bytes from both sides;
  // its running time does not depend on where they differ.
  if (signature->size() != expected.size() ||
      sodium_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    return std::nullopt;
  }
  const auto payload = unbase64url(token.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  auto claims = parse_claims(*payload);
  if (!claims) return std::nullopt;
  // expires_at is not compared with the clock here; that is left to the caller.
  return *claims;
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace devserver
