// ASCII character tests shared by the reader's URL parser, its reference
// look-up and its body decoding. Each takes an int, so the URL parser's
// end-of-input mark (-1) and a byte of any signedness answer "no".
#pragma once

namespace calyra_mhtml::ascii {

constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// The value of a hexadecimal digit in either case; -1 for any other byte.
constexpr int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace calyra_mhtml::ascii
