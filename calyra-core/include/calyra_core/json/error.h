// The error of the strict JSON reader, and the texts it is built from.
//
// Every text has the form "<message> at line L column C", where L and C
// (1-based; C counts bytes) mark the place where reading stopped. A message
// built by a record reader (a missing field, a wrong type, an unknown
// variant) starts without a place; the reader gives it the place where it
// notices the failure, so the text is the same whoever builds it.
//
// Messages:
//   "missing field `k`"              "duplicate field `k`"
//   "invalid type: <found>, expected <what>"
//   "invalid value: <found>, expected <what>"
//   "invalid length N, expected <what>"
//   "unknown variant `x`, expected one of `a`, `b`, `c`"
//   "recursion limit exceeded", "expected value", "trailing characters",
//   "EOF while parsing a value", ... (the syntax messages)
// <found> is one of the describe_* texts below.
#pragma once

#include <cstddef>
#include <cstdint>
#include "calyra_core/expected.h"
#include <span>
#include <string>
#include <string_view>

namespace calyra_core::json {

class Error {
 public:
  // A message without a place yet (line 0).
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, std::size_t line, std::size_t column)
      : message_(std::move(message)), line_(line), column_(column) {}

  const std::string& message() const { return message_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  bool has_position() const { return line_ != 0; }

  // "<message> at line L column C", or the bare message without a place.
  std::string display() const;

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

template <class T>
using Result = calyra::expected<T, Error>;

// Descriptions of a received value, as the type and value messages show it.
std::string describe_null();                  // null
std::string describe_bool(bool v);            // boolean `true`
std::string describe_unsigned(std::uint64_t v);  // integer `5`
std::string describe_signed(std::int64_t v);  // integer `-5`
std::string describe_float(double v);         // floating point `1.5`, `2.0`
std::string describe_string(std::string_view v);  // string "x" (quotes and controls escaped)
std::string describe_sequence();              // sequence
std::string describe_map();                   // map

// Messages without a place, for record readers.
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected);

// Shortest text that reads back as v, in plain decimal without an exponent
// ("1.5", "100000000000000000000", "-0"); the form the type messages use.
std::string shortest_decimal(double v);

}  // namespace calyra_core::json
