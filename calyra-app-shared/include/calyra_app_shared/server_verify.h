// Response signatures: every request to a built-in server host carries a
// fresh nonce in "x-qiro-nonce", and its answer must carry in
// "x-qiro-signature" the server's Ed25519 signature (standard base64, 64
// bytes) over
//   "qiro-api-sig-v1" LF nonce LF status (3 digits) LF SHA-256(body)
// (85 bytes, the digest raw). Answers with status 429, 502, 503 or 504 may
// come unsigned; a signature that is present is always checked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calyra_app_shared::server_verify {

using PublicKey = std::array<std::uint8_t, 32>;

// 32 lower-case hex digits: the 16 bytes of a random version-4 UUID.
std::string new_request_nonce();

// The message the server signs.
std::string signed_message(std::string_view nonce, std::uint16_t status, std::string_view body);

// Success, or one of the failure texts:
//   "response is missing the server signature"
//   "response signature is not base64"
//   "response signature has the wrong size"
//   "response signature does not verify"
// signature is the header's value when the answer had a usable one.
std::optional<std::string> verify_response_signature(const PublicKey& key, std::string_view nonce,
                                                     std::uint16_t status, std::string_view body,
                                                     std::optional<std::string_view> signature);

}  // namespace calyra_app_shared::server_verify
