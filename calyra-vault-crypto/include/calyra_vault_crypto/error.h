// VaultCryptoError: the error of every fallible vault-crypto operation.
//
//   Kdf        "key derivation failed: " + text
//   Encrypt    "encryption failed: " + text
//   Decrypt    "decryption failed (wrong secret or corrupted data)"
//   Malformed  "malformed input: " + text
//
// Decrypt deliberately carries nothing: a wrong secret and damaged data look
// the same to an authenticated cipher, and telling them apart would help an
// attacker more than a user.
#pragma once

#include "calyra_core/expected.h"
#include <string>
#include <utility>

namespace calyra_vault_crypto {

class VaultCryptoError {
 public:
  enum class Kind { Kdf, Encrypt, Decrypt, Malformed };

  static VaultCryptoError kdf(std::string text) { return {Kind::Kdf, std::move(text)}; }
  static VaultCryptoError encrypt(std::string text) { return {Kind::Encrypt, std::move(text)}; }
  static VaultCryptoError decrypt() { return {Kind::Decrypt, {}}; }
  static VaultCryptoError malformed(std::string text) { return {Kind::Malformed, std::move(text)}; }

  Kind kind() const { return kind_; }
  // The carried text without its prefix; empty for Decrypt.
  const std::string& text() const { return text_; }

  // The text shown to the user.
  std::string display() const;
  // Names the variant, e.g. Kdf("time cost is too small") or Decrypt.
  std::string debug() const;

  bool operator==(const VaultCryptoError&) const = default;

 private:
  VaultCryptoError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

template <class T>
using CryptoResult = calyra::expected<T, VaultCryptoError>;

}  // namespace calyra_vault_crypto
