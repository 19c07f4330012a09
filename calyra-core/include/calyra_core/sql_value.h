// SqlValue: one parameter or column value of the change applier's
// connection interface: Null, Integer (64-bit), Real, Text or Blob.
//
//   SqlValue{}                 Null
//   SqlValue(42), SqlValue(true)   Integer (booleans as 1 or 0)
//   SqlValue("text")           Text (a copy)
//   value::opt_text(maybe)     Null when absent, else Text
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "calyra_core/sqlite.h"

namespace calyra_core {

class SqlValue {
 public:
  enum class Kind { Null, Integer, Real, Text, Blob };

  SqlValue() = default;
  SqlValue(std::nullopt_t) {}
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
  SqlValue(I i) : v_(static_cast<std::int64_t>(i)) {}
  SqlValue(bool b) : v_(static_cast<std::int64_t>(b ? 1 : 0)) {}
  SqlValue(double d) : v_(d) {}
  SqlValue(const char* s) : v_(std::string(s)) {}
  SqlValue(std::string_view s) : v_(std::string(s)) {}
  SqlValue(std::string s) : v_(std::move(s)) {}
  SqlValue(sql::Blob b) : v_(std::move(b)) {}
  // A column value as the SQLite wrapper reads it.
  explicit SqlValue(sql::Value v) : v_(std::move(v)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  // The value when it is of that kind, else null.
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
  const double* real() const { return std::get_if<double>(&v_); }
  const std::string* text() const { return std::get_if<std::string>(&v_); }
  const sql::Blob* blob() const { return std::get_if<sql::Blob>(&v_); }

  const sql::Value& raw() const { return v_; }

  bool operator==(const SqlValue&) const = default;

 private:
  // Alternatives in the order of Kind.
  sql::Value v_;
};

namespace value {
// Null when absent, else Text with a copy of the text.
inline SqlValue opt_text(std::optional<std::string_view> text) {
  return text ? SqlValue(*text) : SqlValue();
}
}  // namespace value

namespace section {
// Text with a copy of the text (the section and project appliers share it).
inline SqlValue text(std::string_view text) { return SqlValue(text); }
}  // namespace section

}  // namespace calyra_core
