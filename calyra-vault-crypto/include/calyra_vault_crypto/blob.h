// Sealing and opening the blob of one vault member under the vault key,
// bound to the vault and the member's entity uuid.
#pragma once

#include <span>
#include <string_view>

#include "calyra_vault_crypto/error.h"
#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto {

CryptoResult<Bytes> encrypt_blob(const SecretKey& vault_key, std::string_view vault_uuid,
                                 std::string_view member_uuid, std::span<const std::uint8_t> plaintext);

// open()'s errors: a blob sealed for another vault or member is Decrypt.
CryptoResult<Bytes> decrypt_blob(const SecretKey& vault_key, std::string_view vault_uuid,
                                 std::string_view member_uuid, std::span<const std::uint8_t> sealed);

}  // namespace calyra_vault_crypto
