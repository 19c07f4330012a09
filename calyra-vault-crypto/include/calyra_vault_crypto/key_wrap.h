// Wrapping a vault key under a key-encryption key, one wrap per key slot.
// A wrapped key is 72 bytes: nonce, the sealed 32 key bytes, tag.
#pragma once

#include <span>
#include <string_view>

#include "calyra_vault_crypto/associated_data.h"
#include "calyra_vault_crypto/error.h"
#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto {

inline constexpr std::size_t kWrappedKeySize = 72;

// Seals `vault_key` under `kek`, bound to the vault and the slot.
CryptoResult<Bytes> wrap_key(const SecretKey& kek, const SecretKey& vault_key,
                             std::string_view vault_uuid, KeySlot slot);

// The vault key of a wrap made for this vault and slot. open()'s errors pass
// through unchanged; a plaintext that is not 32 bytes long is Malformed
// "unwrapped key has wrong length".
CryptoResult<SecretKey> unwrap_key(const SecretKey& kek, std::span<const std::uint8_t> wrapped,
                                   std::string_view vault_uuid, KeySlot slot);

}  // namespace calyra_vault_crypto
