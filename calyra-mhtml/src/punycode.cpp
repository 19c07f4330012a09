/*
 * Converts a label between code points and the ASCII form by way of one number, delta, that says
 * how far to step through pairs of code point and insert position. encode writes the ASCII
 * characters first, then one delta per remaining character in rising code point order; decode
 * replays those insertions. Both must update n, the position and the bias in the same way, or the
 * digits lose their meaning.
 */
#include "punycode.h"

#include <cstdint>
#include <limits>

namespace calyra_mhtml::punycode {
namespace {

constexpr std::uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72, kInitialN = 128;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTmin) * kTmax) / 2) {
    delta /= kBase - kTmin;
    k += kBase;
  }
  return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTmin;
  if (k >= bias + kTmax) return kTmax;
  return k - bias;
}

char digit_char(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

std::optional<std::uint32_t> digit_value(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> encode(std::u32string_view label) {
  std::string out;
  for (char32_t c : label)
    if (c < 0x80) out.push_back(static_cast<char>(c));
  const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  // decode splits at the last hyphen, so hyphens inside the ASCII part survive, and an all-ASCII
  // label ends in one: "abc" gives "abc-".
  if (basic > 0) out.push_back('-');
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < label.size()) {
    std::uint32_t m = kMax;
    for (char32_t c : label)
      if (c >= n && c < m) m = c;
    // Checked by division before the multiplication, which could otherwise wrap.
    if (m - n > (kMax - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      std::uint32_t q = delta;
      // Least significant digit first; a digit below its threshold ends the number. For U+00FC
      // alone, delta is 124, giving digits 19, 3, 0, hence "tda".
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        out.push_back(digit_char(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(digit_char(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> decode(std::string_view encoded) {
  std::u32string out;
  const auto dash = encoded.rfind('-');
  std::size_t in = 0;
  if (dash != std::string_view::npos) {
    for (std::size_t j = 0; j < dash; ++j) {
      if (static_cast<unsigned char>(encoded[j]) >= 0x80) return std::nullopt;
      out.push_back(static_cast<unsigned char>(encoded[j]));
    }
    in = dash + 1;
  }
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  while (in < encoded.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= encoded.size()) return std::nullopt;
      const auto d = digit_value(encoded[in++]);
      if (!d || *d > (kMax - i) / w) return std::nullopt;
      i += *d * w;
      const std::uint32_t t = threshold(k, bias);
      if (*d < t) break;
      if (w > kMax / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    // i is at least 1 after an insertion, so old_i is 0 only for the first, matching encode's
    // first flag.
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > kMax - n) return std::nullopt;
    // The quotient counts full passes over the insert positions, each raising the code point by
    // one; the remainder is the position.
    n += i / points;
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

}  // namespace calyra_mhtml::punycode
