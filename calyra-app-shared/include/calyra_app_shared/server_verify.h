// Proof that an answer was made by the server for this very request.
//
// Every request to a pinned host carries a fresh random nonce in
// "x-qiro-nonce"; the server answers with "x-qiro-signature", the standard
// base64 of an Ed25519 signature over these 85 bytes:
//
//   "qiro-api-sig-v1" LF <nonce, 32 hex digits> LF <status, 3 digits> LF <SHA-256 of the body, raw>
//
// An answer that fails the check never reaches the caller: its status and
// body are dropped and the request ends with ServerAuthFailure.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/api/error.h"
#include "calyra_app_shared/http_client.h"

namespace calyra_app_shared::server_verify {

using VerifyingKey = std::array<unsigned char, 32>;  // Ed25519 public key

inline constexpr std::string_view kNonceHeader = "x-qiro-nonce";
inline constexpr std::string_view kSignatureHeader = "x-qiro-signature";
inline constexpr std::string_view kSignatureLabel = "qiro-api-sig-v1";

// 32 lower-case hex digits: the 16 bytes of a random version-4 UUID.
std::string new_request_nonce();

// The bytes the server signs (see the file comment).
std::string signed_message(std::string_view nonce, std::uint16_t status, std::string_view body);

// Checks an answer's signature. A missing signature is excused for 429, 502,
// 503 and 504 only; a signature that is present is always checked. Failure
// texts: "response is missing the server signature", "response signature is
// not base64", "response signature has the wrong size", "response signature
// does not verify".
std::expected<void, std::string> verify_response_signature(const VerifyingKey& key,
                                                           std::string_view nonce,
                                                           std::uint16_t status,
                                                           std::string_view body,
                                                           std::optional<std::string_view> signature);

// The first "x-qiro-signature" header of the answer, when every byte of its
// value is a tab or printable ASCII; otherwise the answer counts as unsigned.
std::optional<std::string_view> signature_header(const http::Response& response);

// The server's signing key from its standard base64 text, or the start-up
// failure: "API_SIGNING_PUBKEY_B64 must be base64", "... must decode to 32
// bytes", "... must be a valid Ed25519 key".
std::expected<VerifyingKey, std::string> decode_verifying_key(std::string_view base64);

// Sends the request and returns the whole answer, whatever its status. With
// a key, the request gets a fresh nonce and the answer must be signed for it
// (ServerAuthFailure with the failure text otherwise); without one nothing is
// added or checked. A failed send becomes its error through
// pinning::pin_mismatch_message.
api::ApiResult<http::Response> send_verified(const http::Client& client,
                                             const std::optional<VerifyingKey>& key,
                                             http::Request request);

}  // namespace calyra_app_shared::server_verify
