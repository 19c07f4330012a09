/*
 * Builds the error messages that JSON reading reports, including the phrases that describe the
 * value found. The describe functions turn a value into a phrase, and builders such as
 * invalid_type() set that phrase beside what was expected. The builders give no line or column, so
 * a place has to be added later by whoever knows the input position; display() then appends it to
 * the message. Doubles go through shortest_decimal(), which writes them out without an exponent,
 * and found strings are escaped before they are quoted.
 */
#include "calyra_core/json/error.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "json/shortest.h"
#include "json/utf8.h"

namespace calyra_core::json {

std::string Error::display() const {
  if (!has_position()) return message_;
  return fmt::format("{} at line {} column {}", message_, line_, column_);
}

namespace {

// Characters that a debug rendering shows as \u{...}: controls, format
// characters, separators other than the space, private use.
bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return false;
  if (c == 0xa0 || c == 0xad || c == 0x1680 || c == 0x061c || c == 0x180e) return false;
  if ((c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f)) return false;
  if ((c >= 0x205f && c <= 0x206f) || c == 0x3000 || c == 0xfeff) return false;
  if (c >= 0xfff9 && c <= 0xfffb) return false;
  if ((c >= 0xe000 && c <= 0xf8ff) || c >= 0xf0000) return false;
  return true;
}

// The string between double quotes with quotes, backslashes and
// unprintable characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t len = detail::decode_utf8(text, i, c);
    // Advancing by a single byte lets decoding pick up again at the next valid character, so one
    // bad byte doesn't hide the rest of the string.
    if (len == 0) {  // not UTF-8: shown as the replacement character
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    switch (c) {
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (is_printable(c)) {
          out.append(text.substr(i, len));
        } else {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace

std::string shortest_decimal(double v) {
  // Non-finite values have no digits to place, so they leave before shortest_digits() is called.
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf");
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest digits placed without an exponent: 1.8446744073709552e19 is
  // "18446744073709552000".
  auto [negative, digits, kk] = detail::shortest_digits(v);
  std::string out = negative ? "-" : "";
  int n = static_cast<int>(digits.size());
  // The value is 0.digits times ten to the power kk, so kk counts the digits before the point.
  // Digits "15" with kk 4 need two zeros and give "1500".
  if (kk >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(kk - n), '0');
  } else if (kk > 0) {
    // The point falls inside the digits: "15" with kk 1 gives "1.5".
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else {
    out += "0.";
    // A kk of zero or less means -kk zeros follow the point: "5" with kk -1 gives "0.05".
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  }
  return out;
}

std::string describe_null() { return "null"; }
std::string describe_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }
std::string describe_unsigned(std::uint64_t v) { return fmt::format("integer `{}`", v); }
std::string describe_signed(std::int64_t v) { return fmt::format("integer `{}`", v); }
std::string describe_float(double v) {
  std::string digits = shortest_decimal(v);
  // Subtracting an infinity or NaN from itself gives NaN, which is not equal to 0, so those keep
  // their bare names. A finite whole number gets ".0", which sets the float `1.0` apart from the
  // integer `1`.
  bool finite = v - v == 0;
  if (finite && digits.find('.') == std::string::npos) digits += ".0";
  return fmt::format("floating point `{}`", digits);
}
std::string describe_string(std::string_view v) { return "string " + debug_quoted(v); }
std::string describe_sequence() { return "sequence"; }
std::string describe_map() { return "map"; }

Error missing_field(std::string_view key) { return Error(fmt::format("missing field `{}`", key)); }
Error duplicate_field(std::string_view key) {
  return Error(fmt::format("duplicate field `{}`", key));
}
Error invalid_type(std::string_view found, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", found, expected));
}
Error invalid_value(std::string_view found, std::string_view expected) {
  return Error(fmt::format("invalid value: {}, expected {}", found, expected));
}
Error invalid_length(std::size_t length, std::string_view expected) {
  return Error(fmt::format("invalid length {}, expected {}", length, expected));
}

Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  // An empty list needs its own wording, because the general message would end with nothing after
  // "expected".
  if (expected.empty()) {
    return Error(fmt::format("unknown variant `{}`, there are no variants", variant));
  }
  std::string list;
  if (expected.size() == 1) {
    list = fmt::format("`{}`", expected[0]);
  } else if (expected.size() == 2) {
    list = fmt::format("`{}` or `{}`", expected[0], expected[1]);
  } else {
    list = "one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i > 0) list += ", ";
      list += fmt::format("`{}`", expected[i]);
    }
  }
  return Error(fmt::format("unknown variant `{}`, expected {}", variant, list));
}

}  // namespace calyra_core::json
