/*
 * Sends requests and, when a signing key is set, accepts a response only if the server's Ed25519
 * signature fits it. Each request carries a fresh nonce, and the signature covers that nonce, the
 * status and a hash of the body, so an answer to another request or with a changed body does not
 * verify. The checks report a failure as text, which send_verified turns into a server
 * authentication error.
 */
#include "calyra_app_shared/server_verify.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <memory>

#include "calyra_app_shared/pinning.h"
#include "calyra_core/base64.h"
#include "calyra_core/uuid.h"

namespace calyra_app_shared::server_verify {
namespace {

bool status_may_be_unsigned(std::uint16_t status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

bool is_header_text(std::string_view value) {
  // Read as unsigned so that bytes from 128 up compare as large numbers and are refused, not taken
  // for negative ones.
  for (const unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

// OpenSSL's Ed25519 verifies exactly as RFC 8032 says; libsodium's would also
// refuse small-order points, which the check here does not ask for.
bool ed25519_verifies(const PublicKey& key, std::string_view message, std::span<const std::uint8_t> signature) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!pkey || !ctx) return false;
  // The digest argument stays null because Ed25519 does its own hashing; the message must then be
  // verified in one call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

std::string new_request_nonce() {
  // A fresh version-4 UUID in its simple form: 32 lower-case hex digits.
  std::string nonce = calyra_core::new_uuid();
  std::erase(nonce, '-');
  return nonce;
}

std::string signed_message(std::string_view nonce, std::uint16_t status, std::string_view body) {
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  // Must match the signer byte for byte. With a 32-digit nonce and status 200 the text is 16 + 33
  // + 4 bytes, and the 32 raw digest bytes (not hex) make 85.
  std::string message = fmt::format("qiro-api-sig-v1\n{}\n{:03}\n", nonce, status);
  message.append(reinterpret_cast<const char*>(digest), sizeof digest);
  return message;
}

// Returns nothing when the response is accepted, otherwise the reason it is not. Only a missing
// signature is excused for the four statuses above: a 503 that does carry one is still checked,
// and an unsigned 500 is refused.
std::optional<std::string> verify_response_signature(const PublicKey& key, std::string_view nonce,
                                                     std::uint16_t status, std::string_view body,
                                                     std::optional<std::string_view> signature) {
  if (!signature) {
    if (status_may_be_unsigned(status)) return std::nullopt;
    return "response is missing the server signature";
  }
  auto bytes = calyra_core::base64::decode(*signature);
  if (!bytes) return "response signature is not base64";
  if (bytes->size() != crypto_sign_BYTES) return "response signature has the wrong size";
  if (!ed25519_verifies(key, signed_message(nonce, status, body), *bytes)) {
    return "response signature does not verify";
  }
  return std::nullopt;
}

std::optional<std::string_view> signature_header(const http::Response& response) {
  const std::string* value = response.header(kSignatureHeader);
  // A value with other bytes counts as no header at all, so the caller treats the response as
  // unsigned.
  if (value == nullptr || !is_header_text(*value)) return std::nullopt;
  return *value;
}

calyra::expected<PublicKey, std::string> decode_public_key(std::string_view base64) {
  const auto bytes = calyra_core::base64::decode(base64);
  if (!bytes) return calyra::unexpected("API_SIGNING_PUBKEY_B64 must be base64");
  if (bytes->size() != 32) return calyra::unexpected("API_SIGNING_PUBKEY_B64 must decode to 32 bytes");
  PublicKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  // Beyond the length, libsodium refuses bytes that are no curve point or a small-order one, so a
  // bad key fails here and not at each response.
  if (crypto_core_ed25519_is_valid_point(key.data()) != 1) {
    return calyra::unexpected("API_SIGNING_PUBKEY_B64 must be a valid Ed25519 key");
  }
  return key;
}

api::ApiResult<http::Response> send_verified(const http::Client& client, const std::optional<PublicKey>& key,
                                             http::Request request) {
  std::string nonce;
  if (key) {
    // The same nonce must go into the header and the check below. Without a key neither happens,
    // and the response is returned as received.
    nonce = new_request_nonce();
    request.headers.emplace_back(kNonceHeader, nonce);
  }
  auto response = client.send(request);
  if (!response) return calyra::unexpected(pinning::pin_mismatch_message(response.error()));
  if (key) {
    if (auto failure = verify_response_signature(*key, nonce, response->status, response->body,
                                                 signature_header(*response))) {
      return calyra::unexpected(api::ApiError::of(api::ServerAuthFailure{std::move(*failure)}));
    }
  }
  return std::move(*response);
}

}  // namespace calyra_app_shared::server_verify
