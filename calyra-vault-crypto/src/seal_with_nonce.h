// seal() with the nonce given instead of drawn, so fixed vectors can pin the
// sealed format. Never use a nonce twice under one key.
#pragma once

#include <span>

#include "calyra_vault_crypto/seal.h"

namespace calyra_vault_crypto::detail {

CryptoResult<Bytes> seal_with_nonce(const SecretKey& key, std::span<const std::uint8_t> associated_data,
                                    std::span<const std::uint8_t, kNonceSize> nonce,
                                    std::span<const std::uint8_t> plaintext);

}  // namespace calyra_vault_crypto::detail
