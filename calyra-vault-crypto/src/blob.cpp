/*
 * Seals and opens one member's blob under the vault key. Both uuids go in as associated data, so a
 * sealed blob copied to another member or vault fails with Decrypt.
 */
#include "calyra_vault_crypto/blob.h"

#include "calyra_vault_crypto/associated_data.h"
#include "calyra_vault_crypto/seal.h"

namespace calyra_vault_crypto {

CryptoResult<Bytes> encrypt_blob(const SecretKey& vault_key, std::string_view vault_uuid,
                                 std::string_view member_uuid, std::span<const std::uint8_t> plaintext) {
  // Kept in a named local because bytes_of returns only a view of it.
  const std::string ad = blob_associated_data(vault_uuid, member_uuid);
  return seal(vault_key, bytes_of(ad), plaintext);
}

CryptoResult<Bytes> decrypt_blob(const SecretKey& vault_key, std::string_view vault_uuid,
                                 std::string_view member_uuid, std::span<const std::uint8_t> sealed) {
  const std::string ad = blob_associated_data(vault_uuid, member_uuid);
  return open(vault_key, bytes_of(ad), sealed);
}

}  // namespace calyra_vault_crypto
