/*
 * Turns the host text of a URL into its serialized form, or into nothing when it is refused.
 * parse_host() picks the route: bracketed text is read as IPv6, hosts of non-special schemes are
 * only checked and escaped, and the rest is percent-decoded, mapped to ASCII, checked for
 * forbidden characters and, if its last label is numeric, read as IPv4. The order matters, because
 * decoding and mapping can bring forth dots, digits and forbidden characters that the later steps
 * have to see.
 */
#include "url_host.h"

#include <glib.h>

#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <memory>
#include <vector>
#include <algorithm>

#include "ascii.h"
#include "punycode.h"
#include "utf8.h"

namespace calyra_mhtml::url_host {
namespace {

bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Applied after percent_decode(), so a % met here is, for instance, left from an incomplete escape
// or made by %25.
bool is_forbidden_domain(unsigned char c) { return is_forbidden_host(c) || c < 0x20 || c == '%' || c == 0x7F; }

using ascii::hex_value;

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Incomplete escapes are copied as they stand. Decoding is done once, so %2541 gives %41 and
    // not A.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// ---- IPv6 ----

std::optional<std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  // Past the end this gives NUL, which equals none of the characters it is compared with.
  const auto at = [&](std::size_t k) { return k < in.size() ? in[k] : '\0'; };
  const auto eof = [&] { return p >= in.size(); };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The :: takes a slot of its own, so at most seven written pieces fit beside it.
    compress = ++piece;
  }
  while (!eof()) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && !eof() && hex_value(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p, ++length;
    }
    if (at(p) == '.' && !eof()) {
      if (length == 0) return std::nullopt;
      // The digits just read as hex begin an IPv4 tail, so they are read again as decimal. The
      // tail fills two pieces, hence the limit of 6.
      p -= static_cast<std::size_t>(length);
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (!eof()) {
        int v4 = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) ++p;
          else return std::nullopt;
        }
        if (eof() || at(p) < '0' || at(p) > '9') return std::nullopt;
        while (!eof() && at(p) >= '0' && at(p) <= '9') {
          const int d = at(p) - '0';
          // A digit after a leading zero is refused: 0 passes, 01 fails.
          if (v4 == -1) v4 = d;
          else if (v4 == 0) return std::nullopt;
          else v4 = v4 * 10 + d;
          if (v4 > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts share a piece: 1.2 gives 1 * 0x100 + 2 = 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (!eof() && at(p) == ':') {
      ++p;
      // A single colon at the end is an error; in 1:: the second colon is still ahead here.
      if (eof()) return std::nullopt;
    } else if (!eof()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // Moves the pieces read after :: to the end, last one first, with zeros left between. For 1::2
    // compress is 2 and piece is 3, so one swap carries address[2] to address[7]. Without a ::
    // exactly eight pieces are required.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece, --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // Serialize, compressing the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) { ++i; continue; }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    // The strict comparison lets the first of equally long runs win, and starting at 1 leaves a
    // lone zero written as 0.
    if (j - i > best_len) best = i, best_len = j - i;
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // After an earlier piece one colon is already written, so a single one completes the pair.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    out += fmt::format("{:x}", address[i]);
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---- IPv4 ----

// The value of one dotted part; nothing when it is no number. Values beyond
// 2^32 saturate there, which every caller rejects alike.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  // A prefix needs two characters, so 0 is decimal. 010 gives 8, 0x10 gives 16, and 0x with no
  // digits gives 0.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16, s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8, s.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : s) {
    const int d = hex_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
    // Capping at each digit keeps the product within 64 bits, while a bad digit late in a long
    // number is still found.
    value = std::min<std::uint64_t>(value * radix + static_cast<unsigned>(d), std::uint64_t{1} << 33);
  }
  return value;
}

// Returns at least one part, possibly empty, so callers may use back(). The parts are views into
// s.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool ends_in_number(std::string_view s) {
  auto parts = split_dots(s);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view s) {
  auto parts = split_dots(s);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last part fills the bytes the others leave. With two parts its limit is 2^24, so 1.256 is
  // accepted and gives 1.0.1.0.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return fmt::format("{}.{}.{}.{}", (ipv4 >> 24) & 0xFF, (ipv4 >> 16) & 0xFF, (ipv4 >> 8) & 0xFF, ipv4 & 0xFF);
}

// ---- domain to ASCII ----

bool is_ignored(char32_t c) {
  // The joiners U+200C and U+200D are not dropped here; has_disallowed() judges them by context.
  return c == 0xAD || c == 0x34F || (c >= 0x180B && c <= 0x180F) || c == 0x200B || c == 0x2060 ||
         c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F);
}

// NFKC leaves U+3002 as it is, so map_domain() has to turn these into dots itself.
bool is_label_dot(char32_t c) { return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

struct GFreeDeleter {
  void operator()(char* p) const { g_free(p); }
};
using GlibText = std::unique_ptr<char, GFreeDeleter>;

// Each code point's lower case on its own. Lowering the text as a whole
// would follow the locale (a Turkish one lowers I to the dotless i) and the
// context (the last capital sigma of a word becomes the final sigma), and
// neither is part of a host's mapping. The capital I with a dot is the one
// letter whose lower case is two code points.
std::optional<std::string> lower_case(std::string_view text) {
  const auto points = utf8::decode(text);
  if (!points) return std::nullopt;
  std::string out;
  for (char32_t c : *points) {
    if (c == 0x130) out += "i\u0307";
    else utf8::append(out, g_unichar_tolower(c));
  }
  return out;
}

// Lower case and compatibility forms, the bulk of the IDNA mapping.
std::optional<std::u32string> map_domain(std::string_view domain) {
  const auto points = utf8::decode(domain);
  if (!points) return std::nullopt;
  std::string kept;
  for (char32_t c : *points) {
    if (c == 0xFFFD) return std::nullopt;
    if (is_ignored(c)) continue;
    utf8::append(kept, is_label_dot(c) ? U'.' : c);
  }
  // Normalizing first exposes letters that still need lowering, such as a fullwidth capital A.
  // Lowering can undo the composed form, which the second pass restores.
  GlibText nfkc(g_utf8_normalize(kept.data(), static_cast<gssize>(kept.size()), G_NORMALIZE_NFKC));
  if (!nfkc) return std::nullopt;
  const auto lower = lower_case(nfkc.get());
  if (!lower) return std::nullopt;
  GlibText nfc(g_utf8_normalize(lower->data(), static_cast<gssize>(lower->size()), G_NORMALIZE_NFC));
  if (!nfc) return std::nullopt;
  return utf8::decode(nfc.get());
}

// Code points no domain label may hold: controls, separators, unassigned and
// private-use ones, and joiners outside the one context (after a virama) that
// allows them.
bool has_disallowed(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    // ASCII is judged later, by is_forbidden_domain() on the finished name.
    if (c < 0x80) continue;
    if (c == 0x200C || c == 0x200D) {
      if (i == 0 || g_unichar_combining_class(label[i - 1]) != 9) return true;
      continue;
    }
    switch (g_unichar_type(c)) {
      case G_UNICODE_CONTROL: case G_UNICODE_FORMAT: case G_UNICODE_UNASSIGNED: case G_UNICODE_PRIVATE_USE:
      case G_UNICODE_SURROGATE: case G_UNICODE_SPACE_SEPARATOR: case G_UNICODE_LINE_SEPARATOR:
      case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
      default:
        break;
    }
  }
  return false;
}

bool valid_ace_label(std::string_view label) {
  // The caller has checked for the xn-- prefix, the four characters skipped here.
  const auto decoded = punycode::decode(label.substr(4));
  if (!decoded || decoded->empty()) return false;
  bool non_ascii = false;
  std::string text;
  for (char32_t c : *decoded) {
    non_ascii |= c >= 0x80;
    if (c < 0x80 && c >= 'A' && c <= 'Z') return false;
    utf8::append(text, c);
  }
  // A label that decodes to plain ASCII had no need of the encoding and is refused.
  if (!non_ascii || has_disallowed(*decoded)) return false;
  // A valid label is already in its mapped form.
  const auto mapped = map_domain(text);
  return mapped && *mapped == *decoded;
}

// Maps the whole domain before splitting it, as mapping can create dots. Labels that keep
// non-ASCII characters become xn-- plus their Punycode.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::u32string mapped;
  bool ascii = true;
  for (char c : domain) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (char c : domain) mapped.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  } else {
    auto m = map_domain(domain);
    if (!m) return std::nullopt;
    mapped = std::move(*m);
  }
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const auto dot = mapped.find(U'.', start);
    const std::u32string_view label =
        std::u32string_view(mapped).substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    bool label_ascii = true;
    for (char32_t c : label) label_ascii &= c < 0x80;
    if (label_ascii) {
      std::string text(label.begin(), label.end());
      if (text.starts_with("xn--") && !valid_ace_label(text)) return std::nullopt;
      out += text;
    } else {
      if (has_disallowed(label)) return std::nullopt;
      const auto encoded = punycode::encode(label);
      if (!encoded) return std::nullopt;
      out += "xn--" + *encoded;
    }
    if (dot == std::u32string::npos) break;
    out += '.';
    start = dot + 1;
  }
  // Mapping can remove everything, as with a host made only of soft hyphens.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> parse_opaque_host(std::string_view in) {
  // Existing escapes pass through undecoded, and empty input gives an empty host.
  std::string out;
  for (char c : in) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '%' && is_forbidden_host(b)) return std::nullopt;
    if (b < 0x20 || b > 0x7E) out += fmt::format("%{:02X}", b);
    else out.push_back(c);
  }
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool not_special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (not_special) return parse_opaque_host(input);
  const auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return std::nullopt;
  // Checked this late because %2F and a fullwidth slash have become / only by now.
  for (char c : *ascii)
    if (is_forbidden_domain(static_cast<unsigned char>(c))) return std::nullopt;
  // There is no way back to a name: once the last label is numeric, a failed IPv4 parse fails the
  // host. 0x7f.1 gives 127.0.0.1.
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace calyra_mhtml::url_host
