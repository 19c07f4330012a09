// Interface records as JSON, the form every command result takes.
//
// A record lists its fields once, in order, as a table of (key, member):
//
//   struct CalendarDto {
//     std::int64_t id = 0;
//     std::string name;
//     std::optional<std::string> color;
//     static constexpr auto kJsonFields = std::tuple{
//         json_field("id", &CalendarDto::id), json_field("name", &CalendarDto::name),
//         json_field("color", &CalendarDto::color)};
//   };
//   to_json_text(dto)   // {"id":1,"name":"Work","color":null}
//
// Rules: keys in the table's order (lower camel case is the table's to
// give); every key is written, an absent optional value as null, never left
// out; 64-bit integers as integers, booleans as true and false, non-finite
// numbers as null; a vector as an array in its order; a map keyed by a row
// id as an object keyed by the id in decimal; a record inside a record as an
// object by its own table; std::monostate (a command without a value) as
// null; a byte vector as an array of integers 0 to 255. nlohmann::json
// values are written as they are.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "calyra_core/json/writer.h"

namespace calyra_app_shared::local {

template <class R, class T>
struct JsonField {
  std::string_view key;
  T R::*member;
};

template <class R, class T>
constexpr JsonField<R, T> json_field(std::string_view key, T R::*member) {
  return {key, member};
}

template <class R>
concept JsonRecord = requires {
  R::kJsonFields;
};

template <class T>
void write_json(calyra_core::json::Writer& out, const T& value);

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_id_map : std::false_type {};
template <class T, class C, class A>
struct is_id_map<std::map<std::int64_t, T, C, A>> : std::true_type {};

}  // namespace detail

template <class T>
void write_json(calyra_core::json::Writer& out, const T& value) {
  namespace json = calyra_core::json;
  if constexpr (std::is_same_v<T, bool>) {
    out.boolean(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    out.integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    out.unsigned_integer(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    out.number(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out.string(std::string_view(value));
  } else if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::nullopt_t>) {
    out.null();
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    out.value(value);
  } else if constexpr (detail::is_optional<T>::value) {
    if (value) {
      write_json(out, *value);
    } else {
      out.null();
    }
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    out.byte_array(value);
  } else if constexpr (detail::is_vector<T>::value) {
    out.begin_array();
    for (const auto& item : value) write_json(out, item);
    out.end_array();
  } else if constexpr (detail::is_id_map<T>::value) {
    out.begin_object();
    for (const auto& [id, item] : value) {
      out.key(std::to_string(id));
      write_json(out, item);
    }
    out.end_object();
  } else if constexpr (JsonRecord<T>) {
    out.begin_object();
    std::apply([&](const auto&... field) { ((out.key(field.key), write_json(out, value.*(field.member))), ...); },
               T::kJsonFields);
    out.end_object();
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

// The value as compact JSON text.
template <class T>
std::string to_json_text(const T& value) {
  calyra_core::json::Writer out;
  write_json(out, value);
  return out.take();
}

}  // namespace calyra_app_shared::local
