// The server's credentials: Argon2id password hashes, access tokens (JWTs
// signed with HMAC-SHA-256 whose "sub" is the user id) and the random
// tokens it hands out (refresh, verification, reset, mail content), which
// it stores only as their SHA-256 digest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// "$argon2id$…" with a fresh salt.
std::string hash_password(std::string_view password);
bool password_matches(const std::string& encoded, std::string_view password);

// 32 random bytes as 64 lower-case hex digits.
std::string new_secret_token();
// Lower-case hex of SHA-256 over the text: how secret tokens are stored.
std::string token_digest(std::string_view token);

using JwtKey = std::array<std::uint8_t, 32>;

struct AccessClaims {
  std::string user_id;
  std::int64_t expires_at = 0;  // Unix seconds
  std::string token_id;         // "jti", unique per token
};

// header.payload.signature, each part base64url without padding.
std::string issue_access_token(const JwtKey& key, const AccessClaims& claims);
// The claims of a token this key signed, whatever its expiry; none when the
// signature or the form is wrong.
std::optional<AccessClaims> read_access_token(const JwtKey& key, std::string_view token);

std::int64_t unix_now();

}  // namespace devserver
