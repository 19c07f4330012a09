/*
 * Turns UTF-8 bytes into code points and back, and makes valid text out of invalid bytes.
 * decode_at is the one strict check: decoding, measuring, repairing and trimming all advance by
 * the lengths it returns. repair first measures the well-formed prefix, hands the string back when
 * that is all of it, and otherwise copies good sequences and replaces bad ones.
 */
#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace calyra_mhtml::utf8 {

// Needs i < s.size(), as the lead byte is read unchecked. The lead byte settles the length, the
// first payload bits and the least value a sequence of that length may encode.
std::optional<Decoded> decode_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t length;
  char32_t c;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    // 80 to BF are continuation bytes, C0 and C1 could only begin overlong forms, and F5 and above
    // would pass U+10FFFF.
    return std::nullopt;
  }
  if (i + length > s.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // min catches overlong forms: E0 80 AF decodes to 2F, which is below 800. F4 90 80 80 gives
  // 110000 and fails the upper bound.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Decoded{c, length};
}

std::optional<std::u32string> decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode_at(s, i);
    if (!d) return std::nullopt;
    out.push_back(d->code_point);
    i += d->length;
  }
  return out;
}

// c must be a code point that decode_at could return; it is not checked here.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// The length of the longest prefix of an ill-formed sequence at s[i] that
// could start a well-formed one (at least 1): one U+FFFD replaces it.
std::size_t ill_formed_length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t need;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
  else if (b0 >= 0xE0 && b0 <= 0xEF) need = 2, lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
  else if (b0 >= 0xF0 && b0 <= 0xF4) need = 3, lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
  else return 1;
  // Only the byte after the lead has a narrowed range, so lo and hi widen once it is accepted. E2
  // 82 41 gives 2 and leaves 41 to be read as itself; ED A0 80 gives 1, as A0 is above 9F, and the
  // two bytes left then count 1 each.
  std::size_t length = 1;
  for (std::size_t k = 0; k < need && i + length < s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[i + length]);
    if (b < lo || b > hi) break;
    ++length;
    lo = 0x80, hi = 0xBF;
  }
  return length;
}

}  // namespace

std::size_t well_formed_length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Eight ASCII bytes at a time: pages are mostly ASCII.
    if (std::uint64_t w; i + 8 <= s.size() && (std::memcpy(&w, s.data() + i, 8), (w & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) { ++i; continue; }
    const auto d = decode_at(s, i);
    if (!d) break;
    i += d->length;
  }
  return i;
}

std::string repair(std::string s) {
  std::size_t i = well_formed_length(s);
  if (i == s.size()) return s;
  std::string out(s, 0, i);
  out.reserve(s.size() + 16);
  while (i < s.size()) {
    if (const auto d = decode_at(s, i)) {
      out.append(s, i, d->length);
      i += d->length;
    } else {
      out += "\xEF\xBF\xBD";
      i += ill_formed_length(s, i);
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::size_t white_space_at(std::string_view s, std::size_t i) {
  const auto d = decode_at(s, i);
  return d && is_white_space(d->code_point) ? d->length : 0;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const std::size_t n = white_space_at(s, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const auto d = decode_at(s, start);
    // A sequence that stops short of end has stray bytes after it. For a space followed by 80, the
    // step back lands on the space, whose length of 1 does not reach end, so nothing is cut.
    if (!d || start + d->length != end || !is_white_space(d->code_point)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace calyra_mhtml::utf8
