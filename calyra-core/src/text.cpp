#include "calyra_core/text.h"

#include <cstdint>

namespace calyra_core {
namespace {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the UTF-8 character starting at s[i]; returns its length, or 0 when
// the bytes there are not a well-formed character.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len;
  char32_t c;
  if (b0 < 0x80) { out = b0; return 1; }
  if ((b0 & 0xE0) == 0xC0) { len = 2; c = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; c = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; c = b0 & 0x07; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  out = c;
  return len;
}

// Length of the white-space character that ends at s[end - 1], or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  // A UTF-8 character is at most four bytes; try each possible start.
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    char32_t c;
    if (decode_at(s, end - len, c) == len) return is_white_space(c) ? len : 0;
  }
  return 0;
}

}  // namespace

std::vector<std::string> split_ws(std::string_view s) {
  std::vector<std::string> out;
  std::string current;
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c;
    const std::size_t len = decode_at(s, i, c);
    if (len != 0 && is_white_space(c)) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
      i += len;
      continue;
    }
    const std::size_t take = len == 0 ? 1 : len;
    current.append(s.substr(i, take));
    i += take;
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::string trim_ws(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    char32_t c;
    const std::size_t len = decode_at(s, begin, c);
    if (len == 0 || !is_white_space(c)) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const std::size_t len = white_space_before(s, end);
    if (len == 0 || end - len < begin) break;
    end -= len;
  }
  return std::string(s.substr(begin, end - begin));
}

}  // namespace calyra_core
