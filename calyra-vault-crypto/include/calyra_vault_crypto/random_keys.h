// Fresh salts and vault keys from the system's secure random source. A
// failing source is a fatal internal error, never a returned error.
#pragma once

#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto {

inline constexpr std::size_t kSaltSize = 16;

// 16 random bytes: the salt of one key slot.
Bytes generate_salt();

// 32 random bytes: a new vault's key, which encrypts its blobs.
SecretKey generate_vault_key();

}  // namespace calyra_vault_crypto
