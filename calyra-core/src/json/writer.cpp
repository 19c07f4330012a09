/*
 * Builds compact JSON text by appending to one string, out_. Each value method and key() first
 * calls separate(), which decides from after_key_ and the first_ stack whether a comma is due, so
 * callers do not write commas themselves. The calls must follow the grammar: inside an object a
 * key() before each value, and an end for each begin. value() walks a nlohmann tree through these
 * same methods, and to_compact() wraps that walk for one whole tree. Text passes through
 * append_string and finite doubles through format_double, which fix the escaping and the number
 * form.
 */
#include "calyra_core/json/writer.h"

#include "calyra_core/json/error.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "json/shortest.h"
#include "json/utf8.h"

namespace calyra_core::json {

// Escapes what JSON demands, the quote, the backslash and the control characters below 0x20, and
// passes other well-formed text through unchanged. Since undecodable bytes are replaced, the
// appended text is valid UTF-8 whatever v holds.
void append_string(std::string& out, std::string_view v) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < v.size();) {
    unsigned char c = static_cast<unsigned char>(v[i]);
    if (c >= 0x80) {
      char32_t cp = 0;
      std::size_t len = detail::decode_utf8(v, i, cp);
      if (len == 0) {
        // These three bytes are U+FFFD, the replacement character. Just one input byte is skipped,
        // so decoding resumes at the very next one and keeps what is readable: C3 41 becomes
        // U+FFFD followed by "A".
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        // Copies the sequence as it stands instead of encoding cp again; the decoder is called
        // here for its length and its verdict.
        out.append(v.substr(i, len));
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

// Plain decimal while the point stays within 16 digits of the first digit
// and at most 4 zeros follow it; an exponent otherwise.
std::string format_double(double v) {
  // Zero is settled first because the 0.<digits> form of shortest_digits is defined for non-zero
  // values. -0.0 compares equal to 0, so the sign has to come from signbit.
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  auto [negative, digits, kk] = detail::shortest_digits(v);
  // kk is the power of ten in 0.<digits> * 10^kk. At the low end 0.00001 has kk -4 and stays
  // plain, while 0.000001 has kk -5 and becomes 1e-6. At the high end 1e15 has kk 16 and stays
  // plain, while 1e16 has kk 17 and takes the exponent.
  if (kk > -5 && kk <= 16) {
    std::string plain = shortest_decimal(v);
    // Without a point the text would read back as an integer, so a whole number such as 1000 is
    // written 1000.0 and keeps its floating-point type.
    if (plain.find('.') == std::string::npos) plain += ".0";
    return plain;
  }
  std::string out = negative ? "-" : "";
  out += digits[0];
  // A single digit gets no point, so 1e16 is written "1e16" and not "1.e16".
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  // The first digit now stands before the point, one place further right than in 0.<digits>, so
  // the exponent drops by one. For 1.5e-7 the digits are "15" and kk is -6, which gives "1.5e-7",
  // with neither zero padding nor a plus sign.
  out += fmt::format("e{}", kk - 1);
  return out;
}

// Three cases: right after a key the colon already separates, and the flag is used up; outside any
// container nothing is due; inside one, a comma goes before each entry but the first. In
// {"a":1,"b":2} the key "a" clears the first-entry flag, the value 1 uses up after_key_, and the
// key "b" finds the flag cleared and writes the comma.
void Writer::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) out_ += ',';
  first_.back() = false;
}

Writer& Writer::begin_object() {
  separate();
  out_ += '{';
  // The new level is pushed after separate(), so the comma before the brace is decided by the
  // parent's flag. Pushed earlier, the new level would look like a first entry and the parent's
  // comma would be lost.
  first_.push_back(true);
  return *this;
}

Writer& Writer::end_object() {
  out_ += '}';
  // No separate() here, as a closing brace takes no comma. The pop brings back the parent's flag,
  // which begin_object has already cleared, so the parent's next entry gets its comma. The call
  // needs an open level, since pop_back on an empty stack is undefined.
  first_.pop_back();
  return *this;
}

Writer& Writer::begin_array() {
  separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

Writer& Writer::end_array() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

// In an object the comma belongs before the key, so separate() runs here; after_key_ then makes
// the next value skip its own.
Writer& Writer::key(std::string_view name) {
  separate();
  append_string(out_, name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

Writer& Writer::string(std::string_view v) {
  separate();
  append_string(out_, v);
  return *this;
}

Writer& Writer::integer(std::int64_t v) {
  separate();
  out_ += fmt::format("{}", v);
  return *this;
}

// Kept apart from integer() because values above the signed 64-bit maximum would not survive the
// conversion.
Writer& Writer::unsigned_integer(std::uint64_t v) {
  separate();
  out_ += fmt::format("{}", v);
  return *this;
}

namespace {

// The decimal text of every byte value, each in a fixed slot of 4 with its
// length in the last position.
struct ByteDigits {
  // 7 is held as '7', 0, 0, 1 and 42 as '4', '2', 0, 2, the last position being a plain number and
  // not a character.
  char text[256][4];
  // The zero fill matters: byte_array copies three characters whatever the length, so the unused
  // positions have to hold a defined value.
  constexpr ByteDigits() : text{} {
    for (int b = 0; b < 256; ++b) {
      int len = 0;
      if (b >= 100) text[b][len++] = static_cast<char>('0' + b / 100);
      // The test is on b and not on the tens digit, so the zero inside 205 is written and not
      // dropped.
      if (b >= 10) text[b][len++] = static_cast<char>('0' + b / 10 % 10);
      text[b][len++] = static_cast<char>('0' + b % 10);
      text[b][3] = static_cast<char>(len);
    }
  }
};
constexpr ByteDigits kByteDigits;

}  // namespace

// Gives the same text as an array of integers, but without formatting each byte: the string is
// grown once to an upper bound, filled through a pointer from the table, then cut to the length
// used.
Writer& Writer::byte_array(std::span<const std::uint8_t> bytes) {
  separate();
  // Taken after separate(), which may have added a comma that the array must not overwrite.
  std::size_t start = out_.size();
  // At most three digits and a comma per byte, and the brackets.
  out_.resize(start + bytes.size() * 4 + 2);
  // The pointer stays valid because out_ is not resized again until the last character is written.
  char* p = out_.data() + start;
  *p++ = '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) *p++ = ',';
    const char* digits = kByteDigits.text[bytes[i]];
    // Copies three characters without a branch and then advances by the real length, so the next
    // comma or bracket overwrites the surplus. The writes stay in the reserved room: before entry
    // i's digits at most 4 * i + 1 characters are used, and the three end within 4 * i + 4.
    p[0] = digits[0];
    p[1] = digits[1];
    p[2] = digits[2];
    p += digits[3];
  }
  *p++ = ']';
  // Drops the unused tail: [7,255] reserves 10 characters and uses 7. An empty span reserves 2 and
  // keeps both as [].
  out_.resize(static_cast<std::size_t>(p - out_.data()));
  return *this;
}

// JSON has no form for NaN or the infinities, so they become null, and reading the text back does
// not restore them.
Writer& Writer::number(double v) {
  separate();
  out_ += std::isfinite(v) ? format_double(v) : "null";
  return *this;
}

Writer& Writer::boolean(bool v) {
  separate();
  out_ += v ? "true" : "false";
  return *this;
}

Writer& Writer::null() {
  separate();
  out_ += "null";
  return *this;
}

// Recursive, one call level for each level of nesting. The stored number type picks the method, so
// an integer 1 is written 1 and a double 1 is written 1.0.
Writer& Writer::value(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::object:
      begin_object();
      // Entries come out in the object's own iteration order; nothing is sorted here. key()
      // returns the writer, and the chained value() then finds after_key_ set.
      for (const auto& [k, item] : v.items()) key(k).value(item);
      return end_object();
    case T::array:
      begin_array();
      for (const auto& item : v) value(item);
      return end_array();
    // Takes the stored string by reference, which avoids a copy of it.
    case T::string: return string(v.get_ref<const std::string&>());
    case T::boolean: return boolean(v.get<bool>());
    case T::number_integer: return integer(v.get<std::int64_t>());
    case T::number_unsigned: return unsigned_integer(v.get<std::uint64_t>());
    case T::number_float: return number(v.get<double>());
    case T::null:
    case T::binary:
    case T::discarded: break;
  }
  // Binary and discarded values have no JSON form and end up here as null, so that a key already
  // written still gets a value and the text stays well formed.
  return null();
}

std::string to_compact(const nlohmann::json& v) {
  Writer w;
  w.value(v);
  return w.take();
}

}  // namespace calyra_core::json
