// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and "=" padding.
//
// Salts, wrapped keys, sealed blobs and attachment bytes travel as this text
// inside JSON and in text columns. Decoding is strict so that one byte string
// has exactly one text: padding must be present and correct, no whitespace or
// other byte outside the alphabet is allowed, and the bits left over in the
// last symbol must be zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include "calyra_core/expected.h"
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace calyra_core::base64 {

// Why a text is not canonical base64. message() is the decoder's text that
// callers put after their own prefix (e.g. "vault_blob base64: ").
class DecodeError {
 public:
  enum class Kind {
    InvalidByte,        // a byte outside the alphabet, or "=" before the end
    InvalidLength,      // a symbol count that no byte string encodes to
    InvalidLastSymbol,  // the last symbol carries non-zero leftover bits
    InvalidPadding,     // "=" missing, surplus or where none belongs
  };

  static DecodeError invalid_byte(std::size_t offset, std::uint8_t byte) {
    return DecodeError(Kind::InvalidByte, offset, byte);
  }
  static DecodeError invalid_length(std::size_t symbols) {
    return DecodeError(Kind::InvalidLength, symbols, 0);
  }
  static DecodeError invalid_last_symbol(std::size_t offset, std::uint8_t byte) {
    return DecodeError(Kind::InvalidLastSymbol, offset, byte);
  }
  static DecodeError invalid_padding() { return DecodeError(Kind::InvalidPadding, 0, 0); }

  Kind kind() const { return kind_; }
  // The byte offset for InvalidByte / InvalidLastSymbol, the symbol count for
  // InvalidLength.
  std::size_t position() const { return position_; }
  std::uint8_t byte() const { return byte_; }

  // "Invalid symbol 61, offset 2.", "Invalid input length: 5",
  // "Invalid last symbol 66, offset 2.", "Invalid padding".
  std::string message() const;

  bool operator==(const DecodeError&) const = default;

 private:
  DecodeError(Kind kind, std::size_t position, std::uint8_t byte)
      : kind_(kind), position_(position), byte_(byte) {}

  Kind kind_;
  std::size_t position_;
  std::uint8_t byte_;
};

// The padded text of `bytes`; empty for no bytes.
std::string encode(std::span<const std::uint8_t> bytes);

// The bytes of a canonical text; the empty text gives no bytes.
calyra::expected<std::vector<std::uint8_t>, DecodeError> decode(std::string_view text);

// The URL-safe form (RFC 4648 section 5: "-" and "_" in place of "+" and
// "/") without padding, as JSON Web Tokens carry it. Just as strict: any "="
// or byte outside that alphabet, a last group of one symbol, or non-zero
// leftover bits is refused.
calyra::expected<std::vector<std::uint8_t>, DecodeError> decode_url_unpadded(std::string_view text);

}  // namespace calyra_core::base64
