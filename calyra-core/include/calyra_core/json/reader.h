// Strict streaming JSON reader.
//
// Reads one JSON text front to back and keeps the byte offset where it
// stopped, so every error names its line and column. Record readers pull a
// record member by member through read_struct(), which enforces the rules
// every server and storage record shares:
//   - a record is an object with members in any order, or an array of its
//     field values in field order;
//   - keys are compared byte for byte; unknown keys are skipped (their value
//     must still be well-formed JSON); a known key given twice is refused;
//   - required fields are tested in field order when the object ends;
//   - integers take JSON integers only, within the target type's range;
//   - more than 127 nested arrays and objects are refused.
// Reading either yields the value or an Error; nothing is partially read.
//
// Typical use:
//   static constexpr json::Field kFields[] = {{"id", json::Need::Required}};
//   Thing t;
//   auto r = json::parse(body, [&](json::Reader& in) {
//     return in.read_struct({"Thing", kFields}, [&](std::size_t, json::Reader& in) {
//       return assign(t.id, in.read_string());
//     });
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calyra_core/json/error.h"

namespace calyra_core::json {

// How a record field behaves when it is not given.
enum class Need {
  Required,   // missing member: "missing field"; missing element: "invalid length"
  Optional,   // missing member reads as none; the array form still needs the element
  Defaulted,  // missing member or element takes the record's default
};

struct Field {
  std::string_view key;
  Need need;
};

// A record's name ("SyncOperation" reads as "struct SyncOperation" in the
// messages) and its fields in order.
struct Shape {
  std::string_view name;
  std::span<const Field> fields;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Called with the field's index in the shape, positioned at its value.
  using FieldReader = std::function<Result<void>(std::size_t index, Reader&)>;
  using ElementReader = std::function<Result<void>(Reader&)>;

  // One record, object or array form (see the file comment).
  Result<void> read_struct(const Shape& shape, const FieldReader& field);

  // An array; element is called once per element. Other values are the
  // type error with the expectation "a sequence".
  Result<void> read_seq(const ElementReader& element);

  // A unit variant: a string, or an object with one such key whose value is
  // null. Returns the index of the name in names. A string outside names
  // gives `other` when set, else "unknown variant". Other JSON values are
  // "expected value".
  Result<std::size_t> read_variant(std::span<const std::string_view> names,
                                   std::optional<std::size_t> other = std::nullopt);

  Result<std::string> read_string();  // expectation "a string"
  Result<bool> read_bool();           // "a boolean"
  Result<std::int64_t> read_i64();    // "i64"
  Result<std::uint64_t> read_u64();   // "u64"
  Result<std::uint32_t> read_u32();   // "u32"
  Result<double> read_f64();          // "f64"; integers are accepted

  // Any JSON value; object members come out sorted by key and a key given
  // twice keeps its last value.
  Result<nlohmann::json> read_value();

  // Steps over one well-formed value of any kind, within the nesting limit.
  Result<void> skip_value();

  // For an optional value: consumes a JSON null and answers true, or answers
  // false and leaves the next value unread.
  Result<bool> read_null();

  // After the document: only JSON white space may follow ("trailing
  // characters").
  Result<void> end();

 private:
  struct Number;

  std::optional<unsigned char> peek() const;
  unsigned char peek_or_null() const;
  void eat() { ++pos_; }
  std::optional<unsigned char> next();
  std::optional<unsigned char> skip_whitespace();

  Error error(std::string_view message) const;       // at the last byte read
  Error peek_error(std::string_view message) const;  // at the next byte
  Error fix(Error e) const;  // gives a message without a place the current one
  std::pair<std::size_t, std::size_t> place(std::size_t offset) const;

  Result<void> enter(unsigned char bracket);  // one nesting level deeper
  void leave() { ++remaining_depth_; }

  Result<void> parse_ident(std::string_view rest);
  Result<void> parse_colon();
  Result<std::string> parse_str();  // after the opening quote
  Result<void> parse_escape(std::string& out);
  Result<void> parse_unicode_escape(std::string& out);
  Result<std::uint16_t> decode_hex_escape();
  Result<Number> parse_number(bool positive);
  Result<void> ignore_str();
  Result<void> ignore_number();

  // serde-style element and member steps.
  Result<bool> next_item(bool& first, unsigned char close);
  Result<bool> has_next_element(bool& first);
  Result<std::optional<std::string>> next_key(bool& first);
  Result<void> end_seq();
  Result<void> end_map();

  Error peek_invalid_type(std::string_view expected);
  Result<Number> read_number(std::string_view expected);
  Result<void> read_struct_members(const Shape& shape, const FieldReader& field);
  Result<void> read_struct_elements(const Shape& shape, const FieldReader& field);
  Result<nlohmann::json> read_value_inner();
  using MemberReader = std::function<Result<void>(std::string key, Reader&)>;
  Result<void> read_map(const MemberReader& member);

  std::string_view text_;
  std::size_t pos_ = 0;
  int remaining_depth_ = 128;
};

// Reads a whole document: read(reader), then only white space may follow.
template <class F>
auto parse(std::string_view text, F&& read) -> decltype(read(std::declval<Reader&>())) {
  Reader reader(text);
  auto value = read(reader);
  if (!value) return value;
  if (auto done = reader.end(); !done) return calyra::unexpected(done.error());
  return value;
}

// A whole document holding one record of type T:
//   parse_struct<T>(body, shape, [](T& rec, std::size_t index, Reader& in) {...})
template <class T, class F>
Result<T> parse_struct(std::string_view text, const Shape& shape, F&& read_field) {
  T record{};
  auto done = parse(text, [&](Reader& in) {
    return in.read_struct(shape, [&](std::size_t index, Reader& r) { return read_field(record, index, r); });
  });
  if (!done) return calyra::unexpected(std::move(done).error());
  return record;
}

// A whole document as a free JSON value.
Result<nlohmann::json> parse_value(std::string_view text);

// Stores a read value into a field: `return assign(rec.name, in.read_string());`
template <class T, class U>
Result<void> assign(T& target, Result<U>&& value) {
  if (!value) return calyra::unexpected(std::move(value).error());
  target = std::move(*value);
  return {};
}

// Reads null as none, anything else with read (a callable taking the
// Reader, or a member such as &Reader::read_u64).
template <class T, class F>
Result<void> assign_optional(std::optional<T>& target, Reader& in, F&& read) {
  auto null = in.read_null();
  if (!null) return calyra::unexpected(null.error());
  if (*null) {
    target.reset();
    return {};
  }
  return assign(target, std::invoke(read, in));
}

// Reads an array into target, each element with read.
template <class T, class F>
Result<void> assign_list(std::vector<T>& target, Reader& in, F&& read) {
  target.clear();
  return in.read_seq([&](Reader& r) -> Result<void> {
    auto element = std::invoke(read, r);
    if (!element) return calyra::unexpected(std::move(element).error());
    target.push_back(std::move(*element));
    return {};
  });
}

}  // namespace calyra_core::json
