/*
 * Turns an error into text, as a sentence or in a quoted debug form. Decrypt has no detail to add,
 * so a wrong secret and damaged data read the same.
 */
#include "calyra_vault_crypto/error.h"

#include <fmt/format.h>

namespace calyra_vault_crypto {

std::string VaultCryptoError::display() const {
  switch (kind_) {
    case Kind::Kdf:
      return "key derivation failed: " + text_;
    case Kind::Encrypt:
      return "encryption failed: " + text_;
    case Kind::Decrypt:
      return "decryption failed (wrong secret or corrupted data)";
    case Kind::Malformed:
      return "malformed input: " + text_;
  }
  // Reached only if kind_ holds none of the four values above.
  return "decryption failed (wrong secret or corrupted data)";
}

std::string VaultCryptoError::debug() const {
  switch (kind_) {
    case Kind::Kdf:
      // The {:?} form quotes and escapes the text.
      return fmt::format("Kdf({:?})", text_);
    case Kind::Encrypt:
      return fmt::format("Encrypt({:?})", text_);
    case Kind::Decrypt:
      return "Decrypt";
    case Kind::Malformed:
      return fmt::format("Malformed({:?})", text_);
  }
  return "Decrypt";
}

}  // namespace calyra_vault_crypto
