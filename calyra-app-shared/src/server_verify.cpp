#include "calyra_app_shared/server_verify.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <algorithm>
#include <memory>

#include "base64.h"
#include "calyra_app_shared/pinning.h"
#include "calyra_core/random.h"

namespace calyra_app_shared::server_verify {
namespace {

bool status_may_be_unsigned(std::uint16_t status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

bool is_header_text(std::string_view value) {
  for (const unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

// Ed25519 as RFC 8032 defines it: the scalar below the group order and the
// recomputed point encoding to the signature's first half, nothing more.
bool ed25519_verifies(const VerifyingKey& key, std::string_view message, std::string_view signature) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace

std::string new_request_nonce() {
  std::array<std::uint8_t, 16> bytes;
  calyra_core::secure_random_bytes(bytes.data(), bytes.size());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string nonce;
  for (const auto b : bytes) nonce += fmt::format("{:02x}", b);
  return nonce;
}

std::string signed_message(std::string_view nonce, std::uint16_t status, std::string_view body) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return fmt::format("{}\n{}\n{:03}\n{}", kSignatureLabel, nonce, status, digest);
}

std::expected<void, std::string> verify_response_signature(const VerifyingKey& key,
                                                           std::string_view nonce,
                                                           std::uint16_t status,
                                                           std::string_view body,
                                                           std::optional<std::string_view> signature) {
  if (!signature) {
    if (status_may_be_unsigned(status)) return {};
    return std::unexpected("response is missing the server signature");
  }
  const auto decoded = detail::decode_base64(*signature);
  if (!decoded) return std::unexpected("response signature is not base64");
  if (decoded->size() != 64) return std::unexpected("response signature has the wrong size");
  if (!ed25519_verifies(key, signed_message(nonce, status, body), *decoded)) {
    return std::unexpected("response signature does not verify");
  }
  return {};
}

std::optional<std::string_view> signature_header(const http::Response& response) {
  const std::string* value = response.header(kSignatureHeader);
  if (value == nullptr || !is_header_text(*value)) return std::nullopt;
  return *value;
}

std::expected<VerifyingKey, std::string> decode_verifying_key(std::string_view base64) {
  const auto bytes = detail::decode_base64(base64);
  if (!bytes) return std::unexpected("API_SIGNING_PUBKEY_B64 must be base64");
  if (bytes->size() != 32) return std::unexpected("API_SIGNING_PUBKEY_B64 must decode to 32 bytes");
  VerifyingKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  if (crypto_core_ed25519_is_valid_point(key.data()) != 1) {
    return std::unexpected("API_SIGNING_PUBKEY_B64 must be a valid Ed25519 key");
  }
  return key;
}

api::ApiResult<http::Response> send_verified(const http::Client& client,
                                             const std::optional<VerifyingKey>& key,
                                             http::Request request) {
  std::string nonce;
  if (key) {
    nonce = new_request_nonce();
    request.headers.emplace_back(kNonceHeader, nonce);
  }
  auto response = client.send(request);
  if (!response) return std::unexpected(pinning::pin_mismatch_message(response.error()));
  if (key) {
    auto verified =
        verify_response_signature(*key, nonce, response->status, response->body, signature_header(*response));
    if (!verified) return std::unexpected(api::ServerAuthFailure{std::move(verified).error()});
  }
  return response;
}

}  // namespace calyra_app_shared::server_verify
