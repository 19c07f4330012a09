#include "devserver/signer.h"

#include <sodium.h>

#include <stdexcept>

#include "calyra_core/base64.h"

namespace devserver {

Signer::Signer() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
}

std::string Signer::public_key_b64() const {
  return calyra_core::base64::encode(public_key_);
}

std::string Signer::sign(std::string_view message) const {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key_.data());
  return calyra_core::base64::encode(signature);
}

std::string Signer::sign_answer(std::string_view nonce, std::uint16_t status, std::string_view body) const {
  return sign(calyra_app_shared::server_verify::signed_message(nonce, status, body));
}

}  // namespace devserver
