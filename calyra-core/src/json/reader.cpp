/*
 * Reads JSON text in one forward pass and reports failures with a line and column. The typed
 * readers look at the next byte after whitespace, hand over to a token parser and check the result
 * against the wanted type, while containers call back to the caller for their elements, members or
 * fields. They share pos_, the next unread byte, and remaining_depth_, which limits nesting.
 * Sequence, map and struct bodies stop in front of the closing bracket, and end_seq() or end_map()
 * then consumes it. Errors built without a place get one from fix(), which leaves an existing
 * place alone.
 */
#include "calyra_core/json/reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <vector>

#include "json/utf8.h"

namespace calyra_core::json {

namespace msg {
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
}  // namespace msg

// A number as read: a non-negative integer, a negative integer, or anything
// else (fractions, exponents, integers beyond 64 bits, and -0) as a double.
struct Reader::Number {
  enum class Kind { Unsigned, Signed, Float } kind;
  // Just the member that matches kind carries the value; parse_number() sets the other two to
  // zero, so check kind before reading one.
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  std::string describe() const {
    switch (kind) {
      case Kind::Unsigned: return describe_unsigned(u);
      case Kind::Signed: return describe_signed(i);
      case Kind::Float: break;
    }
    return describe_float(f);
  }
  // The json library keeps unsigned, signed and floating-point numbers as separate types, so
  // passing the matching member preserves how the number was written: 1 stays an integer and 1.0 a
  // float.
  nlohmann::json to_json() const {
    switch (kind) {
      case Kind::Unsigned: return nlohmann::json(u);
      case Kind::Signed: return nlohmann::json(i);
      case Kind::Float: break;
    }
    return nlohmann::json(f);
  }
};

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is not a hex digit, which decode_hex_escape() relies on to spot a bad
// escape.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a * 10 + digit would exceed max.
template <class T>
bool overflows(T a, T digit, T max) {
  // The test divides max instead of multiplying a, so it cannot overflow itself. For the 64-bit
  // maximum 18446744073709551615, a = 1844674407370955161 may still take the digit 5 but not 6.
  return a >= max / 10 && (a > max / 10 || digit > max % 10);
}

// Where the first significant digit of a well-formed number stands: the
// power of ten just above it (1 for "5", 0 for "0.5", -2 for "1e-3").
long long decimal_magnitude(std::string_view number) {
  std::size_t i = number.starts_with('-') ? 1 : 0;
  long long mag = 0;
  bool found = false;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    // Zeros before the first significant digit don't count, while digits after it do: "120" gives
    // 3.
    if (found || number[i] != '0') {
      found = true;
      ++mag;
    }
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && is_digit(number[i]); ++i) {
      if (found) continue;
      // Zeros right after the point lower the magnitude until a significant digit turns up, so
      // "0.05" gives -1. Once one has been found, further decimals change nothing.
      if (number[i] != '0') found = true; else --mag;
    }
  }
  if (i < number.size()) {  // the exponent, which fits 32 bits here
    long long exp = 0;
    // from_chars rejects a leading plus sign, so it is stepped over; a minus sign is left for it
    // to read. For "1e-3" the magnitude 1 plus -3 gives -2.
    std::from_chars(number.data() + i + 1 + (number[i + 1] == '+'), number.data() + number.size(), exp);
    mag += exp;
  }
  return mag;
}

std::string struct_expectation(const Shape& shape) { return fmt::format("struct {}", shape.name); }

std::string length_expectation(const Shape& shape) {
  std::size_t n = shape.fields.size();
  return fmt::format("struct {} with {} element{}", shape.name, n, n == 1 ? "" : "s");
}

// A number's digits as a double, as std::from_chars reads them. The browser
// build's standard library has no floating-point from_chars; there strtod
// reads them instead, whose only locale there is "C", and whose range error
// on a result too large or too small for a double is reported the same way.
std::from_chars_result read_double(std::string_view digits, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(digits.data(), digits.data() + digits.size(), value);
#else
  // strtod needs a terminating null, which a view into the middle of the text does not have, so
  // the digits are copied first.
  const std::string text(digits);
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text.c_str(), &end);
  // The end pointer refers to the copy; its offset is carried over so that the result points into
  // digits, as from_chars would.
  const char* last = digits.data() + (end - text.c_str());
  // strtod may also set ERANGE for a subnormal result that is still usable. Treating just zero and
  // infinity as out of range keeps such tiny values.
  if (errno == ERANGE && (read == 0 || std::isinf(read))) return {last, std::errc::result_out_of_range};
  value = read;
  return {last, std::errc()};
#endif
}

template <class T>
calyra::unexpected<Error> failure(Error e) {
  // The result type does not depend on T; it converts to whichever Result the caller returns. T
  // just names that success type at the call site.
  return calyra::unexpected(std::move(e));
}

}  // namespace

// ---- bytes and places ------------------------------------------------------

std::optional<unsigned char> Reader::peek() const {
  if (pos_ >= text_.size()) return std::nullopt;
  // The cast keeps bytes from 0x80 up positive where char is signed, so comparisons such as c <
  // 0x20 don't mistake them for control characters.
  return static_cast<unsigned char>(text_[pos_]);
}

// The end of the text and a null byte both give 0. That suits tests for a particular character or
// digit, but code that must tell the two apart has to call peek().
unsigned char Reader::peek_or_null() const { return peek().value_or(0); }

std::optional<unsigned char> Reader::next() {
  auto c = peek();
  if (c) ++pos_;
  return c;
}

// The byte returned has not been consumed; callers inspect it and then call eat(). An empty result
// means the text ended.
std::optional<unsigned char> Reader::skip_whitespace() {
  while (auto c = peek()) {
    if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r') return c;
    ++pos_;
  }
  return std::nullopt;
}

// The column is the count of bytes from the start of the line up to offset,
// so it names the last byte read (0 right after a line feed).
std::pair<std::size_t, std::size_t> Reader::place(std::size_t offset) const {
  std::string_view before = text_.substr(0, offset);
  std::size_t nl = before.rfind('\n');
  std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  return {line, offset - line_start};
}

// Places the message at the last byte consumed, so it fits when the offending byte has already
// been read. peek_error() is the counterpart for a byte that is still unread.
Error Reader::error(std::string_view message) const {
  auto [line, column] = place(pos_);
  return Error(std::string(message), line, column);
}

Error Reader::peek_error(std::string_view message) const {
  // One past pos_ makes the column name the unread byte. At the end of the text there is no such
  // byte, so the offset is capped at the text's size.
  auto [line, column] = place(std::min(text_.size(), pos_ + 1));
  return Error(std::string(message), line, column);
}

// An error from deep inside passes through fix() once per enclosing container. Keeping an existing
// place means the innermost one survives.
Error Reader::fix(Error e) const {
  if (e.has_position()) return e;
  auto [line, column] = place(pos_);
  return Error(e.message(), line, column);
}

Result<void> Reader::enter(unsigned char) {
  // The count drops before the test, so a starting value of 3 admits two nested levels and refuses
  // the third. Callers enter before eating the bracket, so peek_error() points at the bracket that
  // went too deep.
  if (--remaining_depth_ == 0) return failure<void>(peek_error(msg::kRecursionLimit));
  return {};
}

// ---- tokens ----------------------------------------------------------------

Result<void> Reader::parse_ident(std::string_view rest) {
  // The first letter was consumed by the caller, so rest is "ull" for null. What follows the word
  // is not examined; in "nullx" the x is left for the next step to deal with.
  for (char expected : rest) {
    auto c = next();
    if (!c) return failure<void>(error(msg::kEofValue));
    if (*c != static_cast<unsigned char>(expected)) return failure<void>(error(msg::kExpectedIdent));
  }
  return {};
}

Result<void> Reader::parse_colon() {
  auto c = skip_whitespace();
  if (!c) return failure<void>(peek_error(msg::kEofObject));
  if (*c != ':') return failure<void>(peek_error(msg::kExpectedColon));
  eat();
  return {};
}

Result<std::uint16_t> Reader::decode_hex_escape() {
  if (text_.size() - pos_ < 4) {
    // Moving to the end puts the error at the end of the text rather than at the start of the
    // cut-off escape.
    pos_ = text_.size();
    return failure<std::uint16_t>(error(msg::kEofString));
  }
  int value = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(static_cast<unsigned char>(text_[pos_ + k]));
    ok = ok && h >= 0;
    // A bad digit counts as 0 and the loop goes on, so all four characters are consumed before the
    // error is placed. For "00e9" the value builds up as 0, 0, 14, 233.
    value = value * 16 + std::max(h, 0);
  }
  pos_ += 4;
  if (!ok) return failure<std::uint16_t>(error(msg::kInvalidEscape));
  return static_cast<std::uint16_t>(value);
}

Result<void> Reader::parse_unicode_escape(std::string& out) {
  auto first = decode_hex_escape();
  if (!first) return failure<void>(first.error());
  std::uint32_t n = *first;
  // A trailing surrogate has no meaning without a leading one before it, so it is refused as the
  // first escape.
  if (n >= 0xdc00 && n <= 0xdfff) return failure<void>(error(msg::kLoneSurrogate));
  if (n < 0xd800 || n > 0xdbff) {
    detail::append_utf8(out, n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char expected : {'\\', 'u'}) {
    auto c = peek();
    if (!c) return failure<void>(error(msg::kEofString));
    eat();
    if (*c != static_cast<unsigned char>(expected)) return failure<void>(error(msg::kEndOfHexEscape));
  }
  auto second = decode_hex_escape();
  if (!second) return failure<void>(second.error());
  std::uint32_t n2 = *second;
  if (n2 < 0xdc00 || n2 > 0xdfff) return failure<void>(error(msg::kLoneSurrogate));
  detail::append_utf8(out, (((n - 0xd800) << 10) | (n2 - 0xdc00)) + 0x10000);
  return {};
}

Result<void> Reader::parse_escape(std::string& out) {
  auto c = next();
  if (!c) return failure<void>(error(msg::kEofString));
  switch (*c) {
    case '"': out += '"'; break;
    case '\\': out += '\\'; break;
    case '/': out += '/'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'u': return parse_unicode_escape(out);
    default: return failure<void>(error(msg::kInvalidEscape));
  }
  return {};
}

// Expects the opening quote to have been consumed and leaves pos_ after the closing one. Runs of
// plain bytes are copied in one piece, and escapes are decoded onto the end of out between them.
Result<std::string> Reader::parse_str() {
  std::string out;
  std::size_t start = pos_;
  for (;;) {
    while (pos_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      // Scanning byte by byte is enough for UTF-8, because the bytes of a multi-byte character are
      // all 0x80 or higher and cannot be taken for a quote, backslash or control.
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (pos_ == text_.size()) return failure<std::string>(error(msg::kEofString));
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    out.append(text_.substr(start, pos_ - start));
    // The stopping byte is consumed before it is examined, so that error() names it when it is a
    // control character.
    ++pos_;
    if (c == '"') {
      // Validity is checked once over the finished string, so a bad byte is reported at the
      // closing quote.
      if (!detail::is_valid_utf8(out)) return failure<std::string>(error(msg::kInvalidCodePoint));
      return out;
    }
    if (c != '\\') return failure<std::string>(error(msg::kControlCharacter));
    if (auto e = parse_escape(out); !e) return failure<std::string>(e.error());
    // The next run begins after the whole escape; otherwise its raw characters would be copied as
    // well.
    start = pos_;
  }
}

// Follows the same scan as parse_str() without building the string. Escapes and control characters
// are still checked, but UTF-8 validity and the pairing of surrogates are not, since no text is
// produced.
Result<void> Reader::ignore_str() {
  for (;;) {
    while (pos_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (pos_ == text_.size()) return failure<void>(error(msg::kEofString));
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c != '\\') return failure<void>(error(msg::kControlCharacter));
    ++pos_;
    auto e = next();
    if (!e) return failure<void>(error(msg::kEofString));
    switch (*e) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        break;
      case 'u':
        if (auto h = decode_hex_escape(); !h) return failure<void>(h.error());
        break;
      default:
        return failure<void>(error(msg::kInvalidEscape));
    }
  }
}

// Called with the minus sign, if any, already read.
Result<Reader::Number> Reader::parse_number(bool positive) {
  // start includes the minus sign, so the slice later given to read_double() carries the sign with
  // it.
  std::size_t start = positive ? pos_ : pos_ - 1;
  auto first = next();
  if (!first) return failure<Number>(error(msg::kEofValue));
  std::uint64_t significand = 0;
  bool too_long = false;    // more digits than 64 bits hold
  bool nonzero = false;     // any digit of the significand is not 0
  if (*first == '0') {
    // A zero may not be followed by another digit, so "01" is refused at the 1.
    if (is_digit(peek_or_null())) return failure<Number>(peek_error(msg::kInvalidNumber));
  } else if (*first >= '1' && *first <= '9') {
    significand = *first - '0';
    nonzero = true;
    while (is_digit(peek_or_null())) {
      std::uint64_t digit = peek_or_null() - '0';
      // Once the digits exceed 64 bits, significand stops being updated and is no longer
      // meaningful. The remaining digits are still consumed, and the value is later read from the
      // text as a double.
      if (!too_long && overflows<std::uint64_t>(significand, digit, UINT64_MAX)) too_long = true;
      if (!too_long) significand = significand * 10 + digit;
      eat();
    }
  } else {
    return failure<Number>(error(msg::kInvalidNumber));
  }

  bool is_float = too_long;
  if (peek_or_null() == '.') {
    eat();
    bool digits = false;
    while (is_digit(peek_or_null())) {
      nonzero = nonzero || peek_or_null() != '0';
      digits = true;
      eat();
    }
    if (!digits) {
      // A point must have a digit after it. "1." at the end of the text is reported as cut short,
      // and "1.x" as an invalid number.
      return failure<Number>(peek_error(peek() ? msg::kInvalidNumber : msg::kEofValue));
    }
    is_float = true;
  }
  if (peek_or_null() == 'e' || peek_or_null() == 'E') {
    eat();
    bool positive_exp = true;
    if (peek_or_null() == '+' || peek_or_null() == '-') {
      positive_exp = peek_or_null() == '+';
      eat();
    }
    auto d = next();
    if (!d) return failure<Number>(error(msg::kEofValue));
    if (!is_digit(*d)) return failure<Number>(error(msg::kInvalidNumber));
    std::int32_t exp = *d - '0';
    bool exp_overflow = false;
    while (is_digit(peek_or_null())) {
      // Eating the digit before it is checked makes an out-of-range error name that digit.
      eat();
      std::int32_t digit = text_[pos_ - 1] - '0';
      if (!exp_overflow && overflows<std::int32_t>(exp, digit, INT32_MAX)) {
        // An exponent beyond 32 bits: infinite unless the value is 0 or tiny.
        if (nonzero && positive_exp) return failure<Number>(error(msg::kNumberOutOfRange));
        exp_overflow = true;
      }
      if (!exp_overflow) exp = exp * 10 + digit;
    }
    // The remaining cases are a zero significand or a hugely negative exponent, and both give zero
    // with its sign kept.
    if (exp_overflow) return Number{Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
    is_float = true;
  }

  if (!is_float) {
    if (positive) return Number{Number::Kind::Unsigned, significand, 0, 0};
    // A negative integer may reach 9223372036854775808, one more than INT64_MAX. Zero goes this
    // way too, as an integer cannot hold -0, and larger magnitudes become doubles.
    if (significand == 0 || significand > static_cast<std::uint64_t>(INT64_MAX) + 1) {
      return Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
    }
    // Negating as unsigned is well defined even for the lowest value: 0 - 2^63 wraps to 2^63,
    // which converts to INT64_MIN. Negating a signed value would overflow there.
    return Number{Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - significand), 0};
  }

  std::string_view digits = text_.substr(start, pos_ - start);
  double value = 0;
  auto res = read_double(digits, value);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the double range: too large is an error, too small is zero.
    if (decimal_magnitude(digits) > 0) return failure<Number>(error(msg::kNumberOutOfRange));
    value = positive ? 0.0 : -0.0;
  }
  if (std::isinf(value)) return failure<Number>(error(msg::kNumberOutOfRange));
  return Number{Number::Kind::Float, 0, 0, value};
}

// Checks the grammar alone and computes no value, so a skipped 1e999 is accepted although
// parse_number() would refuse it as out of range. Any minus sign has already been consumed.
Result<void> Reader::ignore_number() {
  unsigned char first = peek_or_null();
  if (first) eat();
  if (first == '0') {
    if (is_digit(peek_or_null())) return failure<void>(peek_error(msg::kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    while (is_digit(peek_or_null())) eat();
  } else {
    return failure<void>(error(msg::kInvalidNumber));
  }
  if (peek_or_null() == '.') {
    eat();
    bool digits = false;
    while (is_digit(peek_or_null())) {
      eat();
      digits = true;
    }
    if (!digits) return failure<void>(peek_error(msg::kInvalidNumber));
  }
  if (peek_or_null() == 'e' || peek_or_null() == 'E') {
    eat();
    if (peek_or_null() == '+' || peek_or_null() == '-') eat();
    unsigned char d = peek_or_null();
    if (d) eat();
    if (!is_digit(d)) return failure<void>(error(msg::kInvalidNumber));
    while (is_digit(peek_or_null())) eat();
  }
  return {};
}

// ---- containers ------------------------------------------------------------

// The step between the items of an array (close ']') or object (close
// '}'): false at the closing bracket, true when an item follows.
Result<bool> Reader::next_item(bool& first, unsigned char close) {
  auto c = skip_whitespace();
  if (!c) return failure<bool>(peek_error(close == ']' ? msg::kEofList : msg::kEofObject));
  // The closing bracket stays unread for end_seq() or end_map(). Asking again therefore gives
  // false again, which read_struct_elements() depends on.
  if (*c == close) return false;
  if (*c == ',' && !first) {
    eat();
    c = skip_whitespace();
  } else if (first) {
    // No comma is needed before the first item. In "[,1]" the comma itself counts as the start of
    // that item, and the element reader is the one to reject it.
    first = false;
  } else {
    return failure<bool>(peek_error(close == ']' ? msg::kExpectedListCommaOrEnd
                                                 : msg::kExpectedObjectCommaOrEnd));
  }
  if (!c) return failure<bool>(peek_error(msg::kEofValue));
  // This can be reached just after a comma, since a bracket without one has already returned
  // above.
  if (*c == close) return failure<bool>(peek_error(msg::kTrailingComma));
  return true;
}

Result<bool> Reader::has_next_element(bool& first) { return next_item(first, ']'); }

// An empty optional means the object is finished, which differs from an empty string, a legal key.
// The colon is left for the caller to read.
Result<std::optional<std::string>> Reader::next_key(bool& first) {
  using R = std::optional<std::string>;
  auto more = next_item(first, '}');
  if (!more) return failure<R>(more.error());
  if (!*more) return R{};
  // next_item() returned true, so an unread byte is certain to be there.
  auto c = peek();
  if (*c != '"') return failure<R>(peek_error(msg::kKeyMustBeString));
  eat();
  auto key = parse_str();
  if (!key) return failure<R>(key.error());
  return R{std::move(*key)};
}

Result<void> Reader::end_seq() {
  auto c = skip_whitespace();
  if (!c) return failure<void>(peek_error(msg::kEofList));
  if (*c == ']') {
    eat();
    return {};
  }
  // A comma here means more elements than the reader wanted, as when a two-field struct is given
  // three. It is consumed to tell "[1,2,]" from "[1,2,3]".
  if (*c == ',') {
    eat();
    auto after = skip_whitespace();
    return failure<void>(peek_error(after == ']' ? msg::kTrailingComma : msg::kTrailingCharacters));
  }
  return failure<void>(peek_error(msg::kTrailingCharacters));
}

Result<void> Reader::end_map() {
  auto c = skip_whitespace();
  if (!c) return failure<void>(peek_error(msg::kEofObject));
  if (*c == '}') {
    eat();
    return {};
  }
  return failure<void>(peek_error(*c == ',' ? msg::kTrailingComma : msg::kTrailingCharacters));
}

// The closing step runs even after a failed body, as its place is where a
// message without a place of its own is reported.
static Result<void> first_failure(Result<void> body, Result<void> closing) {
  if (!body) return body;
  return closing;
}

// ---- typed values ----------------------------------------------------------

Error Reader::peek_invalid_type(std::string_view expected) {
  Error err("");
  switch (peek_or_null()) {
    case 'n':
      eat();
      if (auto e = parse_ident("ull"); !e) return e.error();
      err = invalid_type(describe_null(), expected);
      break;
    case 't':
      eat();
      if (auto e = parse_ident("rue"); !e) return e.error();
      err = invalid_type(describe_bool(true), expected);
      break;
    case 'f':
      eat();
      if (auto e = parse_ident("alse"); !e) return e.error();
      err = invalid_type(describe_bool(false), expected);
      break;
    case '-': {
      eat();
      auto n = parse_number(false);
      if (!n) return n.error();
      err = invalid_type(n->describe(), expected);
      break;
    }
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      auto n = parse_number(true);
      if (!n) return n.error();
      err = invalid_type(n->describe(), expected);
      break;
    }
    case '"': {
      eat();
      auto s = parse_str();
      if (!s) return s.error();
      err = invalid_type(describe_string(*s), expected);
      break;
    }
    // Arrays and objects are named without being read, so the place is the one just before the
    // bracket.
    case '[': err = invalid_type(describe_sequence(), expected); break;
    case '{': err = invalid_type(describe_map(), expected); break;
    default: return peek_error(msg::kExpectedValue);
  }
  return fix(std::move(err));
}

// Accepts any number, whatever its kind; the typed readers decide whether it fits. The expected
// text is used just when something other than a number is found.
Result<Reader::Number> Reader::read_number(std::string_view expected) {
  auto c = skip_whitespace();
  if (!c) return failure<Number>(peek_error(msg::kEofValue));
  if (*c == '-') {
    eat();
    return parse_number(false);
  }
  if (is_digit(*c)) return parse_number(true);
  return failure<Number>(peek_invalid_type(expected));
}

Result<std::int64_t> Reader::read_i64() {
  auto n = read_number("i64");
  if (!n) return failure<std::int64_t>(n.error());
  switch (n->kind) {
    case Number::Kind::Signed: return n->i;
    // Non-negative integers arrive as Unsigned, so the upper bound is checked here.
    // 9223372036854775808 is an invalid value, whereas 1.0 is an invalid type, because floats are
    // not converted even when whole.
    case Number::Kind::Unsigned:
      if (n->u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(n->u);
      return failure<std::int64_t>(fix(invalid_value(n->describe(), "i64")));
    case Number::Kind::Float: break;
  }
  return failure<std::int64_t>(fix(invalid_type(n->describe(), "i64")));
}

Result<std::uint64_t> Reader::read_u64() {
  auto n = read_number("u64");
  if (!n) return failure<std::uint64_t>(n.error());
  switch (n->kind) {
    case Number::Kind::Unsigned: return n->u;
    // A negative integer has the right type but the wrong range, hence invalid value. -0 is held
    // as a float and is refused below as an invalid type.
    case Number::Kind::Signed: return failure<std::uint64_t>(fix(invalid_value(n->describe(), "u64")));
    case Number::Kind::Float: break;
  }
  return failure<std::uint64_t>(fix(invalid_type(n->describe(), "u64")));
}

Result<std::uint32_t> Reader::read_u32() {
  auto n = read_number("u32");
  if (!n) return failure<std::uint32_t>(n.error());
  switch (n->kind) {
    case Number::Kind::Unsigned:
      if (n->u <= UINT32_MAX) return static_cast<std::uint32_t>(n->u);
      // 4294967296 is too large and shares the invalid value error with negative numbers.
      [[fallthrough]];
    case Number::Kind::Signed: return failure<std::uint32_t>(fix(invalid_value(n->describe(), "u32")));
    case Number::Kind::Float: break;
  }
  return failure<std::uint32_t>(fix(invalid_type(n->describe(), "u32")));
}

Result<double> Reader::read_f64() {
  auto n = read_number("f64");
  if (!n) return failure<double>(n.error());
  switch (n->kind) {
    // Integers are accepted as well, but above 2^53 they may be rounded: 9007199254740993 becomes
    // 9007199254740992.
    case Number::Kind::Unsigned: return static_cast<double>(n->u);
    case Number::Kind::Signed: return static_cast<double>(n->i);
    case Number::Kind::Float: break;
  }
  return n->f;
}

Result<std::string> Reader::read_string() {
  auto c = skip_whitespace();
  if (!c) return failure<std::string>(peek_error(msg::kEofValue));
  if (*c != '"') return failure<std::string>(peek_invalid_type("a string"));
  eat();
  return parse_str();
}

Result<bool> Reader::read_bool() {
  auto c = skip_whitespace();
  if (!c) return failure<bool>(peek_error(msg::kEofValue));
  if (*c == 't' || *c == 'f') {
    eat();
    // c still holds the first letter after eat(), so it selects both the rest of the word and the
    // result.
    auto e = parse_ident(*c == 't' ? "rue" : "alse");
    if (!e) return failure<bool>(e.error());
    return *c == 't';
  }
  return failure<bool>(peek_invalid_type("a boolean"));
}

Result<bool> Reader::read_null() {
  // False means that no null was found and nothing beyond whitespace was consumed, so the caller
  // can go on to read the actual value. The end of the text also gives false and is left for that
  // next read to report.
  if (skip_whitespace() != 'n') return false;
  eat();
  if (auto e = parse_ident("ull"); !e) return failure<bool>(e.error());
  return true;
}

// The element callback must consume exactly one value, since the loop next expects a comma or the
// closing bracket.
Result<void> Reader::read_seq(const ElementReader& element) {
  auto c = skip_whitespace();
  if (!c) return failure<void>(peek_error(msg::kEofValue));
  if (*c != '[') return failure<void>(peek_invalid_type("a sequence"));
  if (auto e = enter(*c); !e) return e;
  eat();
  // Running the body in a lambda lets its early returns end just the loop, so leave() and the
  // closing step still follow after a failure.
  auto body = [&]() -> Result<void> {
    bool first = true;
    for (;;) {
      auto more = has_next_element(first);
      if (!more) return failure<void>(more.error());
      if (!*more) return {};
      if (auto e = element(*this); !e) return e;
    }
  }();
  leave();
  auto result = first_failure(std::move(body), end_seq());
  // Errors that a callback returned without a place receive one here, after the closing step has
  // moved past the bracket if it could.
  if (!result) return failure<void>(fix(result.error()));
  return {};
}

// An object whose members are all handed to member (the caller reads the
// value); the opening brace is next.
Result<void> Reader::read_map(const MemberReader& member) {
  // The brace is assumed rather than checked, so callers must have seen it with whitespace already
  // skipped. Repeated keys are passed to member each time they occur.
  if (auto e = enter('{'); !e) return e;
  eat();
  auto body = [&]() -> Result<void> {
    bool first = true;
    for (;;) {
      auto key = next_key(first);
      if (!key) return failure<void>(key.error());
      if (!*key) return {};
      if (auto e = parse_colon(); !e) return e;
      if (auto e = member(std::move(**key), *this); !e) return e;
    }
  }();
  leave();
  auto result = first_failure(std::move(body), end_map());
  if (!result) return failure<void>(fix(result.error()));
  return {};
}

// Accepts a struct either as an object with named members or as an array with its fields in shape
// order. The field callback receives the index into shape.fields in both forms, so it need not
// know which was used.
Result<void> Reader::read_struct(const Shape& shape, const FieldReader& field) {
  auto c = skip_whitespace();
  if (!c) return failure<void>(peek_error(msg::kEofValue));
  if (*c != '[' && *c != '{') return failure<void>(peek_invalid_type(struct_expectation(shape)));
  if (auto e = enter(*c); !e) return e;
  eat();
  Result<void> result;
  if (*c == '[') {
    auto body = read_struct_elements(shape, field);
    leave();
    result = first_failure(std::move(body), end_seq());
  } else {
    auto body = read_struct_members(shape, field);
    leave();
    result = first_failure(std::move(body), end_map());
  }
  if (!result) return failure<void>(fix(result.error()));
  return {};
}

Result<void> Reader::read_struct_members(const Shape& shape, const FieldReader& field) {
  // One flag per field in shape order, used both to refuse repeated keys and to find missing ones
  // at the end.
  std::vector<bool> seen(shape.fields.size(), false);
  bool first = true;
  for (;;) {
    auto key = next_key(first);
    if (!key) return failure<void>(key.error());
    if (!*key) break;
    auto known = std::find_if(shape.fields.begin(), shape.fields.end(),
                              [&](const Field& f) { return f.key == **key; });
    // Unknown keys are tolerated, but their values must still be skipped so that the next key can
    // be found. They may repeat, as seen covers known fields alone.
    if (known == shape.fields.end()) {
      if (auto e = parse_colon(); !e) return e;
      if (auto e = skip_value(); !e) return e;
      continue;
    }
    std::size_t index = static_cast<std::size_t>(known - shape.fields.begin());
    if (seen[index]) return failure<void>(duplicate_field(known->key));
    seen[index] = true;
    if (auto e = parse_colon(); !e) return e;
    if (auto e = field(index, *this); !e) return e;
  }
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    // An absent field that is not Required passes without a call to field, so its target keeps
    // whatever the caller put there. If several are missing, the first in shape order is reported.
    if (shape.fields[i].need == Need::Required && !seen[i]) {
      return failure<void>(missing_field(shape.fields[i].key));
    }
  }
  return {};
}

Result<void> Reader::read_struct_elements(const Shape& shape, const FieldReader& field) {
  bool first = true;
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    auto more = has_next_element(first);
    if (!more) return failure<void>(more.error());
    if (!*more) {
      // In array form a field may be absent just when it is Defaulted. With three fields and a
      // Required second one, "[1]" fails with invalid length 1, expected 3 elements.
      if (shape.fields[i].need == Need::Defaulted) continue;
      return failure<void>(invalid_length(i, length_expectation(shape)));
    }
    if (auto e = field(i, *this); !e) return e;
  }
  return {};
}

// A variant is written as "name" or as {"name": null}, and both give the index of the name in
// names. For an unknown name the result is other when supplied, and an error otherwise.
Result<std::size_t> Reader::read_variant(std::span<const std::string_view> names,
                                         std::optional<std::size_t> other) {
  auto identifier = [&]() -> Result<std::size_t> {
    auto c = skip_whitespace();
    if (!c) return failure<std::size_t>(peek_error(msg::kEofValue));
    if (*c != '"') return failure<std::size_t>(peek_invalid_type("variant identifier"));
    eat();
    auto s = parse_str();
    if (!s) return failure<std::size_t>(s.error());
    auto it = std::find(names.begin(), names.end(), std::string_view(*s));
    if (it != names.end()) return static_cast<std::size_t>(it - names.begin());
    if (other) return *other;
    // The message lists the allowed names, and fix() adds the place here because the plain string
    // form has no enclosing container step to do so.
    return failure<std::size_t>(fix(unknown_variant(*s, names)));
  };

  auto c = skip_whitespace();
  if (!c) return failure<std::size_t>(peek_error(msg::kEofValue));
  if (*c == '"') return identifier();
  if (*c != '{') return failure<std::size_t>(peek_error(msg::kExpectedValue));

  if (auto e = enter(*c); !e) return failure<std::size_t>(e.error());
  eat();
  auto index = identifier();
  if (!index) return index;
  if (auto e = parse_colon(); !e) return failure<std::size_t>(e.error());
  auto u = skip_whitespace();
  if (!u) return failure<std::size_t>(peek_error(msg::kEofValue));
  // These variants carry no data, so null is the one value accepted after the name.
  if (*u != 'n') return failure<std::size_t>(peek_invalid_type("unit"));
  eat();
  if (auto e = parse_ident("ull"); !e) return failure<std::size_t>(e.error());
  leave();
  auto close = skip_whitespace();
  if (!close) return failure<std::size_t>(error(msg::kEofObject));
  // The object may hold a single member, so a comma is refused here as well.
  if (*close != '}') return failure<std::size_t>(error(msg::kExpectedValue));
  eat();
  return index;
}

Result<nlohmann::json> Reader::read_value() { return read_value_inner(); }

// Arrays and objects recurse through read_seq() and read_map(). Both call enter() before going
// deeper, so the nesting limit also bounds the use of the stack.
Result<nlohmann::json> Reader::read_value_inner() {
  using J = nlohmann::json;
  auto c = skip_whitespace();
  if (!c) return failure<J>(peek_error(msg::kEofValue));
  switch (*c) {
    case 'n':
      eat();
      if (auto e = parse_ident("ull"); !e) return failure<J>(e.error());
      return J(nullptr);
    case 't':
    case 'f': {
      eat();
      if (auto e = parse_ident(*c == 't' ? "rue" : "alse"); !e) return failure<J>(e.error());
      return J(*c == 't');
    }
    case '-': {
      eat();
      auto n = parse_number(false);
      if (!n) return failure<J>(n.error());
      return n->to_json();
    }
    case '"': {
      eat();
      auto s = parse_str();
      if (!s) return failure<J>(s.error());
      return J(std::move(*s));
    }
    case '[': {
      J array = J::array();
      auto done = read_seq([&](Reader& in) -> Result<void> {
        auto v = in.read_value_inner();
        if (!v) return failure<void>(v.error());
        array.push_back(std::move(*v));
        return {};
      });
      if (!done) return failure<J>(done.error());
      return array;
    }
    case '{': {
      J object = J::object();
      auto done = read_map([&](std::string key, Reader& in) -> Result<void> {
        auto v = in.read_value_inner();
        if (!v) return failure<void>(v.error());
        // Assigning through the key means a repeated key replaces the earlier value: {"a":1,"a":2}
        // yields 2.
        object[std::move(key)] = std::move(*v);
        return {};
      });
      if (!done) return failure<J>(done.error());
      return object;
    }
    default:
      if (is_digit(*c)) {
        auto n = parse_number(true);
        if (!n) return failure<J>(n.error());
        return n->to_json();
      }
      return failure<J>(peek_error(msg::kExpectedValue));
  }
}

// Iterative, so that nesting inside a skipped member costs no stack; it
// still counts toward the document's nesting limit.
Result<void> Reader::skip_value() {
  // Holds the opening bracket of each container still open, innermost last. For {"a":[1,2]} it
  // grows to two entries, shrinks at ']' and is empty after '}', which ends the skip.
  std::vector<unsigned char> frames;
  for (;;) {
    auto c = skip_whitespace();
    if (!c) return failure<void>(peek_error(msg::kEofValue));
    bool opened = false;
    switch (*c) {
      case 'n': eat(); if (auto e = parse_ident("ull"); !e) return e; break;
      case 't': eat(); if (auto e = parse_ident("rue"); !e) return e; break;
      case 'f': eat(); if (auto e = parse_ident("alse"); !e) return e; break;
      case '-': eat(); if (auto e = ignore_number(); !e) return e; break;
      case '"': eat(); if (auto e = ignore_str(); !e) return e; break;
      case '[':
      case '{':
        // Entering comes before the push, so each frame stands for one level counted by enter(),
        // and the pop below is matched by leave().
        if (auto e = enter(*c); !e) return e;
        frames.push_back(*c);
        eat();
        opened = true;
        break;
      default:
        if (!is_digit(*c)) return failure<void>(peek_error(msg::kExpectedValue));
        if (auto e = ignore_number(); !e) return e;
    }
    // A scalar outside any container is the whole value, so nothing after it is touched.
    if (frames.empty()) return {};
    // Right after an opening bracket either a close or the first item may come, but no comma.
    // After a finished value a comma or a close is required.
    bool accept_comma = !opened;
    // Repeats because one close can finish the enclosing container's item as well: "]]}" is worked
    // off here without reading another value in between.
    for (;;) {
      unsigned char frame = frames.back();
      auto t = skip_whitespace();
      if (!t) return failure<void>(peek_error(frame == '[' ? msg::kEofList : msg::kEofObject));
      if (*t == ',' && accept_comma) {
        eat();
        break;
      }
      bool closes = (*t == ']' && frame == '[') || (*t == '}' && frame == '{');
      if (!closes) {
        if (accept_comma) {
          return failure<void>(peek_error(frame == '[' ? msg::kExpectedListCommaOrEnd
                                                       : msg::kExpectedObjectCommaOrEnd));
        }
        // The container was just opened and isn't empty, so its first item is read next, without a
        // comma.
        break;
      }
      eat();
      frames.pop_back();
      leave();
      if (frames.empty()) return {};
      // The container just closed is itself a finished item of the one around it, so a comma may
      // follow.
      accept_comma = true;
    }
    // Inside an object the key and colon are consumed here, so the top of the loop always starts
    // at a value. A '}' after a comma fails here, as it is not a quote.
    if (frames.back() == '{') {
      auto q = skip_whitespace();
      if (!q) return failure<void>(peek_error(msg::kEofObject));
      if (*q != '"') return failure<void>(peek_error(msg::kKeyMustBeString));
      eat();
      if (auto e = ignore_str(); !e) return e;
      auto colon = skip_whitespace();
      if (!colon) return failure<void>(peek_error(msg::kEofObject));
      if (*colon != ':') return failure<void>(peek_error(msg::kExpectedColon));
      eat();
    }
  }
}

Result<void> Reader::end() {
  // Whitespace may follow the value; any other byte is an error placed at that byte.
  if (skip_whitespace()) return failure<void>(peek_error(msg::kTrailingCharacters));
  return {};
}

Result<nlohmann::json> parse_value(std::string_view text) {
  return parse(text, [](Reader& in) { return in.read_value(); });
}

}  // namespace calyra_core::json
