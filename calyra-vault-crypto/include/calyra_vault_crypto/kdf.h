// Key derivation: a 32-byte key-encryption key from a password or a
// normalised recovery code, with Argon2id (RFC 9106, version 0x13).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "calyra_vault_crypto/error.h"
#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto {

// The only algorithm name derive_kek accepts, and the value an absent "algo"
// takes when the parameters are read.
std::string default_algo();

// The cost parameters of one vault's key derivation. Kept per vault so the
// defaults for new vaults can be raised while existing vaults keep theirs.
struct KdfParams {
  std::string algo;
  std::uint32_t m_kib = 0;  // memory in KiB (Argon2 m)
  std::uint32_t t = 0;      // passes (Argon2 t)
  std::uint32_t p = 0;      // lanes (Argon2 p)

  // The parameters of a new vault: "argon2id", 19456 KiB, 2 passes, 1 lane.
  static KdfParams defaults();

  bool operator==(const KdfParams&) const = default;
};

// Costs above these are refused before deriving: the parameters of a vault may
// come from another device, and a huge memory or pass count would exhaust
// memory or stall the program while it holds the database.
inline constexpr std::uint32_t kMaxMemoryKib = 1024 * 1024;  // 1 GiB
inline constexpr std::uint32_t kMaxPasses = 16;
inline constexpr std::uint32_t kMaxLanes = 16;

// Whether derive_kek would take `params`: the algorithm and the cost tests
// below, with the same texts, without deriving anything. Used to refuse a
// peer's vault whose parameters could never open it.
CryptoResult<void> check_kdf_params(const KdfParams& params);

// Argon2id of `secret` under `salt` with `params`, no secret key and no
// associated data, as a 32-byte tag. Fails with VaultCryptoError::Kdf:
//   "unsupported KDF algo <name>"   algo is not exactly "argon2id"
//   "memory cost is too small"      m_kib < 8 or m_kib < 8 * p
//   "time cost is too small"        t < 1
//   "not enough threads"            p < 1
//   "too many threads"              p > 16777215
//   "memory cost is too large"      m_kib > kMaxMemoryKib
//   "time cost is too large"        t > kMaxPasses
//   "too many lanes"                p > kMaxLanes
//   "salt is too short"             salt shorter than 8 bytes
// or with the Argon2 library's own message for any other failure.
CryptoResult<SecretKey> derive_kek(std::span<const std::uint8_t> secret,
                                   std::span<const std::uint8_t> salt, const KdfParams& params);

}  // namespace calyra_vault_crypto
