#include "base64.h"

#include <algorithm>
#include <array>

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

// Whether the last group of canonical base64 (four characters, with one or
// two of padding) leaves no bits set that the padding drops.
bool is_canonical_end(std::string_view text) {
  if (text.empty()) return true;
  const std::string_view last = text.substr(text.size() - 4);
  for (std::size_t i = 0; i < 2; ++i)
    if (value_of(last[i]) < 0) return false;
  if (last[2] == '=') return last[3] == '=' && (value_of(last[1]) & 0xF) == 0;
  if (value_of(last[2]) < 0) return false;
  if (last[3] == '=') return (value_of(last[2]) & 0x3) == 0;
  return value_of(last[3]) >= 0;
}

// text without its line breaks (LF or CRLF), copied a line at a time.
std::string without_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = std::min(text.find('\n', i), text.size());
    const std::size_t next = end + 1;
    if (end > i && text[end - 1] == '\r') --end;
    out.append(text, i, end - i);
    i = next;
  }
  return out;
}

}  // namespace

void append_encoded(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + encoded_length(bytes.size()));
  char* dst = out.data() + start;
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (src[i] << 16) | (src[i + 1] << 8) | src[i + 2];
    *dst++ = kAlphabet[v >> 18];
    *dst++ = kAlphabet[(v >> 12) & 63];
    *dst++ = kAlphabet[(v >> 6) & 63];
    *dst++ = kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  const unsigned v = (src[i] << 16) | (rest == 2 ? src[i + 1] << 8 : 0);
  *dst++ = kAlphabet[v >> 18];
  *dst++ = kAlphabet[(v >> 12) & 63];
  *dst++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
  *dst = '=';
}

std::optional<std::string> canonical_without_line_breaks(std::string_view text) {
  std::string out = without_line_breaks(text);
  if (out.size() % 4 != 0) return std::nullopt;
  // Every character before the last group must be of the alphabet (a lone
  // CR is not: such rare bodies take the decoder's path).
  const std::size_t last_group = out.empty() ? 0 : out.size() - 4;
  for (std::size_t i = 0; i < last_group; ++i)
    if (value_of(out[i]) < 0) return std::nullopt;
  if (!is_canonical_end(out)) return std::nullopt;
  return out;
}

}  // namespace calyra_mhtml::base64
