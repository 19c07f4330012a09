#include "base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "large_text.h"

namespace calyra_mhtml::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each alphabet character, -1 for every other byte.
constexpr std::array<signed char, 256> kValues = [] {
  std::array<signed char, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return values;
}();

int value_of(char c) { return kValues[static_cast<unsigned char>(c)]; }

// The two characters of each 12 bits: encoding looks up two at a time,
// which halves its work on the megabytes of a page.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
  return pairs;
}();

// Eight bytes at a time (this runs over every image of an archive): for
// ASCII bytes, adding 0x80 - lo sets a byte's top bit when it is >= lo, and
// adding 0x7F - hi when it is > hi, with no carry into the next byte.
constexpr std::uint64_t kEach = 0x0101010101010101;
constexpr std::uint64_t kTop = 0x80 * kEach;

std::uint64_t bytes_within(std::uint64_t w, std::uint8_t lo, std::uint8_t hi) {
  return (w + (0x80 - lo) * kEach) & ~(w + (0x7F - hi) * kEach) & kTop;
}

bool all_of_alphabet(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (w & kTop) return false;
    const std::uint64_t ok = bytes_within(w | 0x20 * kEach, 'a', 'z') | bytes_within(w, '0', '9') |
                             bytes_within(w, '+', '+') | bytes_within(w, '/', '/');
    if (ok != kTop) return false;
  }
  for (; i < text.size(); ++i)
    if (value_of(text[i]) < 0) return false;
  return true;
}

// Copies text without its line breaks (LF or CRLF) to out, a line at a
// time; returns the length copied. Lines mostly share one width, so the end
// of a line is first looked for where the line before ended; a wrong guess
// copies a line break, which the caller's check of the alphabet refuses.
std::size_t copy_without_line_breaks(std::string_view text, char* out) {
  std::size_t length = 0;
  std::size_t width = 0;  // of the line before, its line break included
  for (std::size_t i = 0; i < text.size();) {
    std::size_t line_end = i + width - 1;
    if (width == 0 || line_end >= text.size() || text[line_end] != '\n') {
      const auto* lf = static_cast<const char*>(std::memchr(text.data() + i, '\n', text.size() - i));
      line_end = lf ? static_cast<std::size_t>(lf - text.data()) : text.size();
    }
    const std::size_t stop = line_end > i && text[line_end - 1] == '\r' ? line_end - 1 : line_end;
    std::memcpy(out + length, text.data() + i, stop - i);
    length += stop - i;
    width = line_end + 1 - i;
    i = line_end + 1;
  }
  return length;
}

}  // namespace

void append_encoded(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  const std::size_t size = start + encoded_length(bytes.size());
  reserve_for_writing(out, size);
  // Written in place, without first filling the room it takes.
  out.resize_and_overwrite(size, [&](char* buffer, std::size_t) {
    char* dst = buffer + start;
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, dst += 4) {
      const unsigned v = (src[i] << 16) | (src[i + 1] << 8) | src[i + 2];
      std::memcpy(dst, kPairs[v >> 12].data(), 2);
      std::memcpy(dst + 2, kPairs[v & 0xFFF].data(), 2);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
      const unsigned v = (src[i] << 16) | (rest == 2 ? src[i + 1] << 8 : 0);
      *dst++ = kAlphabet[v >> 18];
      *dst++ = kAlphabet[(v >> 12) & 63];
      *dst++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
      *dst = '=';
    }
    return size;
  });
}

bool append_canonical_without_line_breaks(std::string& store, std::string_view text) {
  // The padding, which only the end may hold, is set aside first.
  while (text.ends_with('\n') || text.ends_with('\r')) text.remove_suffix(1);
  std::size_t padding = 0;
  while (padding < 2 && text.ends_with('=')) {
    text.remove_suffix(1);
    ++padding;
  }
  const std::size_t start = store.size();
  reserve_for_writing(store, start + text.size() + padding);
  store.resize_and_overwrite(start + text.size() + padding, [&](char* buffer, std::size_t) {
    const std::size_t length = copy_without_line_breaks(text, buffer + start);
    std::memset(buffer + start + length, '=', padding);
    return start + length + padding;
  });
  const std::size_t size = store.size() - start;
  const std::string_view data(store.data() + start, size - padding);
  // The bits of the last character that the padding drops must be zero.
  const int dropped_bits = padding == 2 ? 0xF : padding == 1 ? 0x3 : 0;
  if (size % 4 != 0 || !all_of_alphabet(data) || (padding > 0 && (value_of(data.back()) & dropped_bits) != 0)) {
    store.resize(start);
    return false;
  }
  return true;
}

}  // namespace calyra_mhtml::base64
