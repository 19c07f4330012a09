// Authenticated encryption with XChaCha20-Poly1305 (the extended-nonce form
// of the RFC 8439 AEAD).
//
// Sealed layout, with no header or version byte:
//   bytes 0..24        a nonce drawn afresh for every seal
//   bytes 24..24+n     the ciphertext of the n plaintext bytes
//   last 16 bytes      the Poly1305 tag
// so a sealed value is kSealOverhead (40) bytes longer than its plaintext.
#pragma once

#include <cstddef>
#include <span>

#include "calyra_vault_crypto/error.h"
#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto {

inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kSealOverhead = kNonceSize + kTagSize;

// Seals `plaintext` under `key`, authenticating `associated_data` as well.
// Two seals of the same input differ. VaultCryptoError::Encrypt only if the
// cipher refuses the input (a plaintext beyond its limit).
CryptoResult<Bytes> seal(const SecretKey& key, std::span<const std::uint8_t> associated_data,
                         std::span<const std::uint8_t> plaintext);

// The plaintext of a sealed value. Malformed "blob shorter than nonce" for
// fewer than 24 bytes; Decrypt when there is no room for a tag or the tag
// does not verify (wrong key, other associated data, any changed byte).
CryptoResult<Bytes> open(const SecretKey& key, std::span<const std::uint8_t> associated_data,
                         std::span<const std::uint8_t> sealed);

}  // namespace calyra_vault_crypto
