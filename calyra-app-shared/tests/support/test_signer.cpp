#include "support/test_signer.h"

#include <sodium.h>

#include <stdexcept>

namespace calyra_app_shared::testing {

TestSigner::TestSigner() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
}

std::string TestSigner::public_key_b64() const {
  return to_base64(std::string_view(reinterpret_cast<const char*>(public_key_.data()), public_key_.size()));
}

std::string TestSigner::sign(std::string_view message) const {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key_.data());
  return to_base64(std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

std::string TestSigner::sign_answer(std::string_view nonce, std::uint16_t status, std::string_view body) const {
  return sign(server_verify::signed_message(nonce, status, body));
}

std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

}  // namespace calyra_app_shared::testing
