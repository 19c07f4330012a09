// The server's side of response signatures: an Ed25519 key made at start
// and the "x-qiro-signature" value of an answer (see
// calyra_app_shared/server_verify.h for the signed message).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "calyra_app_shared/server_verify.h"

namespace devserver {

class Signer {
 public:
  // A fresh key pair.
  Signer();
  // The key pair of an Ed25519 seed.
  explicit Signer(const std::array<unsigned char, 32>& seed);
  // The key of a file holding a PEM Ed25519 private key or the standard
  // base64 of its 32-byte seed; the error says what is wrong with it.
  static std::expected<Signer, std::string> from_file(const std::filesystem::path& file);

  const calyra_app_shared::server_verify::PublicKey& public_key() const { return public_key_; }
  std::string public_key_b64() const;

  // Standard base64 of the Ed25519 signature over the bytes.
  std::string sign(std::string_view message) const;
  // The "x-qiro-signature" value for an answer to the request with `nonce`.
  std::string sign_answer(std::string_view nonce, std::uint16_t status, std::string_view body) const;

 private:
  calyra_app_shared::server_verify::PublicKey public_key_{};
  std::array<unsigned char, 64> secret_key_{};
};

}  // namespace devserver
