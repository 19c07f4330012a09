/*
 * Turns a password or recovery code into a key-encryption key. The parameters are checked first,
 * then the salt, and only then does Argon2id run, so a stored record asking for huge costs is
 * refused before any work starts. Each failure comes back as a Kdf error with its text.
 */
#include "calyra_vault_crypto/kdf.h"

#include <optional>

#include "argon2id.h"

namespace calyra_vault_crypto {
namespace {

constexpr std::uint32_t kMaxThreadsOfTheStandard = 16777215;  // 2^24 - 1
constexpr std::size_t kMinSaltBytes = 8;

// The standard's lower limits first, then our upper bounds, so a record that
// breaks both reports the standard's text.
std::optional<std::string> cost_fault(const KdfParams& params) {
  // Each lane needs at least 8 KiB. Dividing m_kib avoids the overflow of 8 * p, which for p =
  // 2^29 would wrap to 0 in 32 bits. With m_kib 8 and p 2, 1 < 2 is refused; p = 0 passes here and
  // is caught two lines below.
  if (params.m_kib < 8 || params.m_kib / 8 < params.p) return "memory cost is too small";
  if (params.t < 1) return "time cost is too small";
  if (params.p < 1) return "not enough threads";
  if (params.p > kMaxThreadsOfTheStandard) return "too many threads";
  if (params.m_kib > kMaxMemoryKib) return "memory cost is too large";
  if (params.t > kMaxPasses) return "time cost is too large";
  if (params.p > kMaxLanes) return "too many lanes";
  return std::nullopt;
}

}  // namespace

std::string default_algo() { return "argon2id"; }

KdfParams KdfParams::defaults() { return KdfParams{default_algo(), 19456, 2, 1}; }

CryptoResult<void> check_kdf_params(const KdfParams& params) {
  if (params.algo != default_algo()) {
    return calyra::unexpected(VaultCryptoError::kdf("unsupported KDF algo " + params.algo));
  }
  if (auto fault = cost_fault(params)) return calyra::unexpected(VaultCryptoError::kdf(std::move(*fault)));
  return {};
}

CryptoResult<SecretKey> derive_kek(std::span<const std::uint8_t> secret,
                                   std::span<const std::uint8_t> salt, const KdfParams& params) {
  if (auto checked = check_kdf_params(params); !checked) return calyra::unexpected(std::move(checked.error()));
  if (salt.size() < kMinSaltBytes) return calyra::unexpected(VaultCryptoError::kdf("salt is too short"));

  // This key is itself the output buffer: its size fixes the tag at 32 bytes, and its destructor
  // wipes them on the error return too.
  SecretKey kek;
  const detail::Argon2idInput input{
      .password = secret, .salt = salt, .secret = {}, .associated_data = {},
      .m_kib = params.m_kib, .passes = params.t, .lanes = params.p};
  if (auto done = detail::argon2id(input, kek.mutable_bytes()); !done) {
    return calyra::unexpected(VaultCryptoError::kdf(std::move(done.error())));
  }
  return kek;
}

}  // namespace calyra_vault_crypto
