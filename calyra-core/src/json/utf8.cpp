/*
 * Converts between UTF-8 bytes and code points and checks whole texts for well-formed encoding.
 * The judgement of what is well formed sits in decode_utf8; is_valid_utf8 walks a text by the
 * lengths it returns and stops at the first 0. append_utf8 goes the other way, from a code point
 * to bytes, and leaves the choice of a valid code point to its caller. No state is kept between
 * calls: the caller holds the position and advances it by the returned length.
 */
#include "json/utf8.h"

namespace calyra_core::json::detail {

// The caller must pass i < text.size(), because the lead byte is read before the bounds test. On
// failure out keeps its former value, so the returned length has to be tested first.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& out) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char c = b(0);
  // The lead byte's high bits give the length: 110xxxxx shifted right by 5 is 6, 1110xxxx by 4 is
  // 14, 11110xxx by 3 is 30. A stray continuation byte (0x80 to 0xbf) or a lead from 0xf8 up
  // matches none of them and gets 0.
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // This must come before the loop, which reads up to i + len - 1; a sequence cut off by the end
  // of the text is refused here.
  if (len == 0 || i + len > text.size()) return 0;
  // Keeps the payload bits of the lead byte; each continuation byte then adds six more. For E2 82
  // AC, v goes 0x2, 0x82, 0x20AC.
  char32_t v = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xc0) != 0x80) return 0;
    v = (v << 6) | (b(k) & 0x3f);
  }
  // Smallest code point that needs each length, indexed by len. C0 80 decodes to 0 with len 2,
  // which is below 0x80, so the overlong form is refused.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return 0;
  out = v;
  return len;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII bytes are complete sequences of their own and skip the decoder. An empty text never
    // enters the loop and counts as valid.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t len = decode_utf8(text, i, c);
    // A length of 0 has to end the walk: adding it to i would repeat the same position forever.
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Picks the shortest form from the size of c, so 0xE9 becomes C3 A9. The value is not checked: the
// caller must pass a code point up to 0x10FFFF that is not a surrogate, or the bytes will not pass
// decode_utf8.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

}  // namespace calyra_core::json::detail
