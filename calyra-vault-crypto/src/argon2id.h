// The raw Argon2id primitive (RFC 9106, version 0x13) over libargon2.
// derive_kek passes neither a secret key nor associated data; both exist here
// so the standard's own test vector can be checked against this code path.
#pragma once

#include <cstdint>
#include "calyra_core/expected.h"
#include <span>
#include <string>

namespace calyra_vault_crypto::detail {

struct Argon2idInput {
  std::span<const std::uint8_t> password;
  std::span<const std::uint8_t> salt;
  std::span<const std::uint8_t> secret;
  std::span<const std::uint8_t> associated_data;
  std::uint32_t m_kib = 0;
  std::uint32_t passes = 0;
  std::uint32_t lanes = 0;  // also the number of threads
};

// Fills `tag` (its length is the tag length). The error is libargon2's
// message.
calyra::expected<void, std::string> argon2id(const Argon2idInput& in, std::span<std::uint8_t> tag);

}  // namespace calyra_vault_crypto::detail
