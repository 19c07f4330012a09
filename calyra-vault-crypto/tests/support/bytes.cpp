/*
 * Converts between bytes and hex text for test vectors and builds predictable keys. Bad hex ends
 * the test program instead of returning an error.
 */
#include "support/bytes.h"

#include <array>
#include <cstdlib>

namespace calyra_vault_crypto::testing {
namespace {

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  std::abort();
}

}  // namespace

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  // -1 means no digit is waiting. '4' then 'f' gives 4 << 4 | 15, the byte 0x4f.
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == '\n') continue;
    if (high < 0) {
      high = nibble(c);
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | nibble(c)));
      high = -1;
    }
  }
  return out;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

SecretKey counting_key(std::uint8_t first) {
  SecretKey key;
  // The cast wraps past 255: starting from 0xF0, byte 16 is 0x00.
  for (std::size_t i = 0; i < SecretKey::kSize; ++i) key.mutable_bytes()[i] = static_cast<std::uint8_t>(first + i);
  return key;
}

}  // namespace calyra_vault_crypto::testing
