#include "calyra_app_shared/server_verify.h"

#include <sodium.h>

#include <fmt/format.h>

#include "calyra_core/base64.h"
#include "calyra_core/random.h"

namespace calyra_app_shared::server_verify {

std::string new_request_nonce() {
  std::uint8_t bytes[16];
  calyra_core::secure_random_bytes(bytes, sizeof bytes);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  std::string out;
  for (std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

std::string signed_message(std::string_view nonce, std::uint16_t status, std::string_view body) {
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  std::string message = fmt::format("qiro-api-sig-v1\n{}\n{:03}\n", nonce, status);
  message.append(reinterpret_cast<const char*>(digest), sizeof digest);
  return message;
}

std::optional<std::string> verify_response_signature(const PublicKey& key, std::string_view nonce,
                                                     std::uint16_t status, std::string_view body,
                                                     std::optional<std::string_view> signature) {
  if (!signature) {
    if (status == 429 || status == 502 || status == 503 || status == 504) return std::nullopt;
    return "response is missing the server signature";
  }
  auto bytes = calyra_core::base64::decode(*signature);
  if (!bytes) return "response signature is not base64";
  if (bytes->size() != crypto_sign_BYTES) return "response signature has the wrong size";
  std::string message = signed_message(nonce, status, body);
  if (sodium_init() < 0 ||
      crypto_sign_verify_detached(bytes->data(), reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size(), key.data()) != 0) {
    return "response signature does not verify";
  }
  return std::nullopt;
}

}  // namespace calyra_app_shared::server_verify
