/*
 * Encodes bytes as padded base64 and decodes the standard padded and the URL-safe unpadded form
 * strictly. Both decoders share one routine: it counts the leading symbols, checks group length,
 * padding and leftover bits, and only then builds bytes, so a refused text yields an error and no
 * partial output. The two lookup tables are built at compile time from the alphabets, so both
 * directions agree on them.
 */
#include "calyra_core/base64.h"

#include <array>

#include <fmt/format.h>

namespace calyra_core::base64 {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Real symbol values run from 0 to 63, so this marker can't collide with one.
constexpr std::uint8_t kNotASymbol = 0xFF;

using SymbolTable = std::array<std::uint8_t, 256>;

constexpr SymbolTable make_symbol_values(std::string_view alphabet) {
  SymbolTable values{};
  values.fill(kNotASymbol);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}
constexpr SymbolTable kSymbolValue = make_symbol_values(kAlphabet);
constexpr SymbolTable kUrlSymbolValue = make_symbol_values(kUrlAlphabet);

// The cast matters where char is signed: a byte above 0x7F would otherwise become a negative
// index.
std::uint8_t symbol_value(const SymbolTable& table, char c) { return table[static_cast<unsigned char>(c)]; }

// Finds where the symbols end and the padding begins, refusing any byte
// outside the alphabet and any symbol after a "=" (and, unpadded, any "=").
calyra::expected<std::size_t, DecodeError> count_symbols(std::string_view text, const SymbolTable& table,
                                                      bool padded) {
  std::size_t symbols = 0;
  while (symbols < text.size() && symbol_value(table, text[symbols]) != kNotASymbol) ++symbols;
  // With padding, "Zg=v" is reported as '=' at offset 2, since a symbol follows it, while "Zg=!"
  // is reported as '!' at offset 3.
  for (std::size_t i = symbols; i < text.size(); ++i) {
    if (padded && text[i] == '=') continue;
    // A symbol after padding means the padding sits in the middle.
    const std::size_t at = padded && symbol_value(table, text[i]) != kNotASymbol ? symbols : i;
    return calyra::unexpected(DecodeError::invalid_byte(at, static_cast<std::uint8_t>(text[at])));
  }
  return symbols;
}

// A final group of 2 or 3 symbols carries 4 or 2 bits beyond the last byte;
// canonical text leaves them zero.
bool has_leftover_bits(std::size_t symbols_in_last_group, std::uint8_t last_value) {
  // Two symbols hold 12 bits for one byte, leaving 4; three hold 18 for two bytes, leaving 2. So
  // "Zg==" passes ('g' is 32, low bits 0000) and "Zh==" fails ('h' is 33).
  const std::uint8_t mask = symbols_in_last_group == 2 ? 0x0F : 0x03;
  return (last_value & mask) != 0;
}

}  // namespace

std::string DecodeError::message() const {
  switch (kind_) {
    case Kind::InvalidByte:
      return fmt::format("Invalid symbol {}, offset {}.", byte_, position_);
    case Kind::InvalidLength:
      return fmt::format("Invalid input length: {}", position_);
    case Kind::InvalidLastSymbol:
      return fmt::format("Invalid last symbol {}, offset {}.", byte_, position_);
    case Kind::InvalidPadding:
      return "Invalid padding";
  }
  return "Invalid padding";
}

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += kAlphabet[(group >> 6) & 0x3F];
    out += kAlphabet[group & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // One or two bytes remain, and the missing ones count as zero. The single byte 0x66 gives
  // symbols 25 and 32, hence "Zg==".
  const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
  out += kAlphabet[(group >> 18) & 0x3F];
  out += kAlphabet[(group >> 12) & 0x3F];
  out += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
  out += '=';
  return out;
}

namespace {

calyra::expected<std::vector<std::uint8_t>, DecodeError> decode_with(std::string_view text, const SymbolTable& table,
                                                                  bool padded) {
  const auto symbols = count_symbols(text, table, padded);
  if (!symbols) return calyra::unexpected(symbols.error());
  const std::size_t n = *symbols;
  const std::size_t padding = text.size() - n;
  const std::size_t in_last_group = n % 4;
  // A lone symbol carries 6 bits, too few for a byte, whatever padding follows.
  if (in_last_group == 1) return calyra::unexpected(DecodeError::invalid_length(n));
  // Unpadded text always has zero padding here, because count_symbols has already refused every
  // trailing byte.
  const std::size_t expected_padding = in_last_group == 0 || !padded ? 0 : 4 - in_last_group;
  if (padding != expected_padding) return calyra::unexpected(DecodeError::invalid_padding());
  if (in_last_group != 0) {
    const std::uint8_t last = symbol_value(table, text[n - 1]);
    if (has_leftover_bits(in_last_group, last)) {
      return calyra::unexpected(DecodeError::invalid_last_symbol(n - 1, static_cast<std::uint8_t>(text[n - 1])));
    }
  }

  std::vector<std::uint8_t> out;
  out.reserve(n / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  // At most 6 bits are pending before each symbol, so acc never outgrows 12 bits. For "Zg": 25,
  // then 25 * 64 + 32 = 1632; 1632 >> 4 gives 102 and leaves 4 zero bits, which are dropped.
  for (std::size_t i = 0; i < n; ++i) {
    acc = (acc << 6) | symbol_value(table, text[i]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

}  // namespace

calyra::expected<std::vector<std::uint8_t>, DecodeError> decode(std::string_view text) {
  return decode_with(text, kSymbolValue, /*padded=*/true);
}

calyra::expected<std::vector<std::uint8_t>, DecodeError> decode_url_unpadded(std::string_view text) {
  return decode_with(text, kUrlSymbolValue, /*padded=*/false);
}

}  // namespace calyra_core::base64
