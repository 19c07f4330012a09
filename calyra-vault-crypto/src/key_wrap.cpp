/*
 * Seals a vault key under a key-encryption key and opens it again. The slot is part of the
 * associated data, so a password wrap does not open as a recovery wrap.
 */
#include "calyra_vault_crypto/key_wrap.h"

#include "calyra_vault_crypto/seal.h"

namespace calyra_vault_crypto {

CryptoResult<Bytes> wrap_key(const SecretKey& kek, const SecretKey& vault_key,
                             std::string_view vault_uuid, KeySlot slot) {
  const std::string ad = key_wrap_associated_data(vault_uuid, slot);
  return seal(kek, bytes_of(ad), vault_key.bytes());
}

CryptoResult<SecretKey> unwrap_key(const SecretKey& kek, std::span<const std::uint8_t> wrapped,
                                   std::string_view vault_uuid, KeySlot slot) {
  const std::string ad = key_wrap_associated_data(vault_uuid, slot);
  auto plaintext = open(kek, bytes_of(ad), wrapped);
  if (!plaintext) return calyra::unexpected(std::move(plaintext.error()));
  auto key = SecretKey::from_bytes(*plaintext);
  // The vector does not wipe itself and from_bytes has copied the key, so this must come before
  // either return.
  wipe(*plaintext);
  if (!key) return calyra::unexpected(VaultCryptoError::malformed("unwrapped key has wrong length"));
  return std::move(*key);
}

}  // namespace calyra_vault_crypto
