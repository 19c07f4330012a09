// Byte helpers for the vault-crypto tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto::testing {

// Bytes of a hex text; spaces are ignored.
std::vector<std::uint8_t> from_hex(std::string_view hex);
std::string to_hex(std::span<const std::uint8_t> bytes);

// A key whose byte i is first + i.
SecretKey counting_key(std::uint8_t first);

}  // namespace calyra_vault_crypto::testing
