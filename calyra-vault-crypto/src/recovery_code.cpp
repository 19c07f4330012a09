#include "calyra_vault_crypto/recovery_code.h"

#include <array>
#include <cstdint>

#include "calyra_core/random.h"
#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto {
namespace {

constexpr std::size_t kSymbols = 32;
constexpr std::size_t kGroupSize = 4;

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char to_ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Crockford's decoding leniency for letters that look like digits.
char unconfuse(char c) {
  if (c == 'I' || c == 'L') return '1';
  if (c == 'O') return '0';
  return c;
}

}  // namespace

WipedString generate_recovery_code() {
  std::array<std::uint8_t, kSymbols> random{};
  calyra_core::secure_random_bytes(random.data(), random.size());
  WipedString code;
  code.reserve(kSymbols + kSymbols / kGroupSize - 1);
  for (std::size_t i = 0; i < kSymbols; ++i) {
    if (i > 0 && i % kGroupSize == 0) code += '-';
    // 256 is a multiple of 32, so the low five bits are uniform.
    code += kRecoveryAlphabet[random[i] & 0x1F];
  }
  wipe(random);
  return code;
}

WipedString normalize_recovery_code(std::string_view typed) {
  // Every byte of a multi-byte UTF-8 character is >= 0x80 and so dropped
  // with it; walking bytes drops exactly the non-ASCII characters.
  WipedString out;
  out.reserve(typed.size());
  for (const char c : typed) {
    if (is_ascii_alnum(c)) out += unconfuse(to_ascii_upper(c));
  }
  return out;
}

}  // namespace calyra_vault_crypto
