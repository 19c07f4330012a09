#include "calyra_core/text.h"

#include <cstdint>

#include "json/utf8.h"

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

// Only well-formed UTF-8 is decoded, so an overlong or broken form is never
// taken for white space.
using json::detail::decode_utf8;

// Length of the white-space character that ends at s[end - 1], or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  // A UTF-8 character is at most four bytes; try each possible start.
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    char32_t c;
    if (decode_utf8(s, end - len, c) == len) return is_white_space(c) ? len : 0;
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
    const std::size_t len = decode_utf8(s, i, c);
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
    const std::size_t len = decode_utf8(s, begin, c);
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
