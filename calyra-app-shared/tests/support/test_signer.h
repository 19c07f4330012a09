// The server's side of response signatures, with a key made at test time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calyra_app_shared/server_verify.h"

namespace calyra_app_shared::testing {

class TestSigner {
 public:
  TestSigner();

  const server_verify::PublicKey& public_key() const { return public_key_; }
  std::string public_key_b64() const;

  // Standard base64 of the Ed25519 signature over the bytes.
  std::string sign(std::string_view message) const;
  // The "x-qiro-signature" value for an answer.
  std::string sign_answer(std::string_view nonce, std::uint16_t status, std::string_view body) const;

 private:
  server_verify::PublicKey public_key_{};
  std::array<unsigned char, 64> secret_key_{};
};

}  // namespace calyra_app_shared::testing
