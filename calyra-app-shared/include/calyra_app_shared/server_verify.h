// Response signatures: every request to a built-in server host carries a
// fresh nonce in "x-qiro-nonce", and its answer must carry in
// "x-qiro-signature" the server's Ed25519 signature (standard base64, 64
// bytes) over
//   "qiro-api-sig-v1" LF nonce LF status (3 digits) LF SHA-256(body)
// (85 bytes, the digest raw). Answers with status 429, 502, 503 or 504 may
// come unsigned; a signature that is present is always checked. An answer
// that fails the check never reaches the caller: its status and body are
// dropped and the request ends with ServerAuthFailure.
#pragma once

#include <array>
#include <cstdint>
#include "calyra_core/expected.h"
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/http_client.h"

namespace calyra_app_shared::server_verify {

using PublicKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kNonceHeader = "x-qiro-nonce";
inline constexpr std::string_view kSignatureHeader = "x-qiro-signature";

// 32 lower-case hex digits: the 16 bytes of a random version-4 UUID.
std::string new_request_nonce();

// The message the server signs.
std::string signed_message(std::string_view nonce, std::uint16_t status, std::string_view body);

// Success, or one of the failure texts:
//   "response is missing the server signature"
//   "response signature is not base64"
//   "response signature has the wrong size"
//   "response signature does not verify"
// signature is the header's value when the answer had a usable one. The
// check is Ed25519 as RFC 8032 gives it: the scalar below the group order and
// the recomputed point encoding to the signature's first half, nothing more.
std::optional<std::string> verify_response_signature(const PublicKey& key, std::string_view nonce,
                                                     std::uint16_t status, std::string_view body,
                                                     std::optional<std::string_view> signature);

// The first "x-qiro-signature" header of the answer, when every byte of its
// value is a tab or printable ASCII; otherwise the answer counts as unsigned.
std::optional<std::string_view> signature_header(const http::Response& response);

// The server's signing key from its standard base64 text, or the start-up
// failure: "API_SIGNING_PUBKEY_B64 must be base64", "... must decode to 32
// bytes", "... must be a valid Ed25519 key".
calyra::expected<PublicKey, std::string> decode_public_key(std::string_view base64);

// Sends the request and returns the whole answer, whatever its status. With
// a key, the request gets a fresh nonce and the answer must be signed for it
// (ServerAuthFailure with the failure text otherwise); without one nothing is
// added or checked. A failed send becomes its error through
// pinning::pin_mismatch_message.
api::ApiResult<http::Response> send_verified(const http::Client& client, const std::optional<PublicKey>& key,
                                             http::Request request);

}  // namespace calyra_app_shared::server_verify
