/*
 * Each object makes its own random Ed25519 key pair and signs with the secret half, giving the
 * public key and signatures as base64 text.
 */
#include "support/test_signer.h"

#include <sodium.h>

#include <stdexcept>

#include "calyra_core/base64.h"

namespace calyra_app_shared::testing {

TestSigner::TestSigner() {
  // A repeated sodium_init returns 1, so only a negative result counts as failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
}

std::string TestSigner::public_key_b64() const {
  return calyra_core::base64::encode(public_key_);
}

std::string TestSigner::sign(std::string_view message) const {
  unsigned char signature[crypto_sign_BYTES];
  // The length output may be null because an Ed25519 signature has a fixed size.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key_.data());
  return calyra_core::base64::encode(signature);
}

std::string TestSigner::sign_answer(std::string_view nonce, std::uint16_t status, std::string_view body) const {
  return sign(server_verify::signed_message(nonce, status, body));
}

}  // namespace calyra_app_shared::testing
