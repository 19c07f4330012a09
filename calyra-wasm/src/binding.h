// How a body's C++ signature becomes an operation of the table: each
// parameter type has its argument kind and its reader, each answer type its
// result kind and its writer. A type without one does not compile.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/expected.h"
#include "calyra_wasm/schema.h"
#include "dto.h"

namespace calyra_wasm::binding {

using calyra_core::sql::Connection;

// Either the decoded value or the error text that run later puts in the slot.
template <class T>
using Read = calyra::expected<T, std::string>;

// The largest integer a double holds exactly.
inline constexpr double kMaxExactInteger = 9007199254740991.0;

// Reads the length, then that many bytes; the second read is skipped when the first fails. "ab"
// arrives as 02 00 00 00 61 62.
inline Read<std::string> read_text(ArgReader& in, std::size_t index) {
  std::uint32_t size = 0;
  std::string text;
  if (!in.read_u32(size) || !in.read_bytes(size, text)) return calyra::unexpected(in.invalid(index, "text cut short"));
  return text;
}

// Accepts 0 and 1 only, so a reader that has lost its place in the buffer is likely to be stopped
// here.
inline Read<bool> read_presence(ArgReader& in, std::size_t index) {
  std::uint8_t flag = 0;
  if (!in.read_u8(flag) || flag > 1) return calyra::unexpected(in.invalid(index, "presence flag missing"));
  return flag == 1;
}

inline Read<std::int64_t> read_integer(ArgReader& in, std::size_t index) {
  double value = 0;
  if (!in.read_f64(value)) return calyra::unexpected(in.invalid(index, "number missing"));
  // These checks must come before the cast, since converting NaN or an out-of-range double to an
  // integer is undefined. 2.5 fails because its truncation is 2. The limit is 2^53 - 1: 2^53 is
  // refused because 2^53 + 1 rounds to the same double.
  if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > kMaxExactInteger) {
    return calyra::unexpected(in.invalid(index, "expected an integer"));
  }
  return static_cast<std::int64_t>(value);
}

// Returns the raw word because its two callers accept different values: the optional boolean has
// one more, for absence.
inline Read<std::uint32_t> read_flag_word(ArgReader& in, std::size_t index) {
  std::uint32_t word = 0;
  if (!in.read_u32(word)) return calyra::unexpected(in.invalid(index, "boolean missing"));
  return word;
}

// A JSON argument of type T: its text, parsed and converted.
template <class T>
Read<T> read_json(ArgReader& in, std::size_t index) {
  auto text = read_text(in, index);
  if (!text) return calyra::unexpected(std::move(text.error()));
  // With exceptions off, bad text gives a discarded value, tested below. The conversion by get can
  // still throw, hence the try block, which turns a wrong shape into an error text.
  auto value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return calyra::unexpected(in.invalid(index, "not JSON text"));
  try {
    return value.template get<T>();
  } catch (const nlohmann::json::exception&) {
    return calyra::unexpected(in.invalid(index, "JSON of the wrong shape"));
  }
}

// Declared without a definition, so a body with a parameter type that has no specialisation below
// stops the build.
template <class T>
struct Arg;

template <>
struct Arg<std::string> {
  static constexpr ArgKind kind = ArgKind::text;
  static Read<std::string> read(ArgReader& in, std::size_t i) { return read_text(in, i); }
};
template <>
struct Arg<std::optional<std::string>> {
  static constexpr ArgKind kind = ArgKind::optional_text;
  static Read<std::optional<std::string>> read(ArgReader& in, std::size_t i) {
    auto present = read_presence(in, i);
    if (!present) return calyra::unexpected(std::move(present.error()));
    // An absent value has no bytes after its flag, so nothing more may be read here.
    if (!*present) return std::optional<std::string>();
    auto text = read_text(in, i);
    if (!text) return calyra::unexpected(std::move(text.error()));
    return std::optional<std::string>(std::move(*text));
  }
};
template <>
struct Arg<std::int64_t> {
  static constexpr ArgKind kind = ArgKind::number;
  static Read<std::int64_t> read(ArgReader& in, std::size_t i) { return read_integer(in, i); }
};
template <>
struct Arg<std::optional<std::int64_t>> {
  static constexpr ArgKind kind = ArgKind::optional_number;
  static Read<std::optional<std::int64_t>> read(ArgReader& in, std::size_t i) {
    auto present = read_presence(in, i);
    if (!present) return calyra::unexpected(std::move(present.error()));
    if (!*present) return std::optional<std::int64_t>();
    auto value = read_integer(in, i);
    if (!value) return calyra::unexpected(std::move(value.error()));
    return std::optional<std::int64_t>(*value);
  }
};
template <>
struct Arg<bool> {
  static constexpr ArgKind kind = ArgKind::boolean;
  static Read<bool> read(ArgReader& in, std::size_t i) {
    auto word = read_flag_word(in, i);
    if (!word) return calyra::unexpected(std::move(word.error()));
    if (*word > 1) return calyra::unexpected(in.invalid(i, "expected a boolean"));
    return *word == 1;
  }
};
template <>
struct Arg<std::optional<bool>> {
  static constexpr ArgKind kind = ArgKind::optional_boolean;
  static Read<std::optional<bool>> read(ArgReader& in, std::size_t i) {
    auto word = read_flag_word(in, i);
    if (!word) return calyra::unexpected(std::move(word.error()));
    // This test must come before the range check, which would refuse kAbsentBoolean as a value
    // above 1. Absence is coded in the word itself, so no presence byte is read.
    if (*word == kAbsentBoolean) return std::optional<bool>();
    if (*word > 1) return calyra::unexpected(in.invalid(i, "expected a boolean"));
    return std::optional<bool>(*word == 1);
  }
};
// Being a full specialisation, this wins over the vector template below, so bytes are copied raw
// and not parsed as JSON.
template <>
struct Arg<std::vector<std::uint8_t>> {
  static constexpr ArgKind kind = ArgKind::bytes;
  static Read<std::vector<std::uint8_t>> read(ArgReader& in, std::size_t i) {
    auto text = read_text(in, i);
    // Bytes share the layout of text, so read_text does the work, but its message would speak of
    // text and is replaced.
    if (!text) return calyra::unexpected(in.invalid(i, "bytes cut short"));
    return std::vector<std::uint8_t>(text->begin(), text->end());
  }
};
template <class T>
struct Arg<std::vector<T>> {
  static constexpr ArgKind kind = ArgKind::json;
  static Read<std::vector<T>> read(ArgReader& in, std::size_t i) { return read_json<std::vector<T>>(in, i); }
};
// An optional vector of bytes would also match this one and be read as a JSON array, since only
// the plain byte vector has its own reader.
template <class T>
struct Arg<std::optional<std::vector<T>>> {
  static constexpr ArgKind kind = ArgKind::optional_json;
  static Read<std::optional<std::vector<T>>> read(ArgReader& in, std::size_t i) {
    auto present = read_presence(in, i);
    if (!present) return calyra::unexpected(std::move(present.error()));
    if (!*present) return std::optional<std::vector<T>>();
    auto value = read_json<std::vector<T>>(in, i);
    if (!value) return calyra::unexpected(std::move(value.error()));
    return std::optional<std::vector<T>>(std::move(*value));
  }
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// The result kind of an answer type and how it fills the slot.
template <class T>
constexpr ResultKind result_kind() {
  // The order matters: the optional string is tested before the general optional, which would make
  // it JSON. Types not named here, including integers other than int64, fall through to JSON.
  if constexpr (std::is_same_v<T, std::monostate>) {
    return ResultKind::none;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return ResultKind::number;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ResultKind::text;
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return ResultKind::optional_text;
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    return ResultKind::bytes;
  } else if constexpr (std::is_same_v<T, JsonText>) {
    return ResultKind::json;
  } else if constexpr (is_optional<T>::value) {
    return ResultKind::optional_json;
  } else {
    return ResultKind::json;
  }
}

// Picks the writer at compile time from the same result_kind that fills the table, so the two
// agree on the type. Some branches move out of value, so the caller must be done with it.
template <class T>
void fill(Slot& slot, T&& value) {
  using V = std::remove_cvref_t<T>;
  constexpr ResultKind kind = result_kind<V>();
  if constexpr (kind == ResultKind::none) {
    slot.kind = kNone;
  } else if constexpr (kind == ResultKind::number) {
    slot.kind = kNumber;
    // The slot holds a double, so answers beyond 2^53 may lose precision.
    slot.number = static_cast<double>(value);
  } else if constexpr (kind == ResultKind::text) {
    slot.kind = kText;
    slot.data = std::move(value);
  } else if constexpr (kind == ResultKind::optional_text) {
    slot.kind = value ? kText : kNone;
    if (value) slot.data = std::move(*value);
  } else if constexpr (kind == ResultKind::bytes) {
    slot.kind = kBytes;
    slot.data.assign(value.begin(), value.end());
  } else if constexpr (kind == ResultKind::optional_json) {
    slot.kind = value ? kJson : kNone;
    // Recursing picks the writer by the inner type, so a held JsonText is moved over and not
    // converted again.
    if (value) fill(slot, std::move(*value));
  } else if constexpr (std::is_same_v<V, JsonText>) {
    slot.kind = kJson;
    slot.data = std::move(value.text);
  } else {
    slot.kind = kJson;
    slot.data = calyra_app_shared::local::to_json_text(value);
  }
}

template <class F>
struct signature;
// Matches a function that takes the connection first and returns expected with a string error.
// References and const are stripped, so a const std::string& parameter is decoded into a
// std::string of its own.
template <class T, class... P>
struct signature<calyra::expected<T, std::string> (*)(const Connection&, P...)> {
  using answer = T;
  using params = std::tuple<std::remove_cvref_t<P>...>;
};

template <class Params>
struct kinds_of;
template <class... P>
struct kinds_of<std::tuple<P...>> {
  // Static storage matters here: the operation's args is a span over this array and must stay
  // valid as long as the table.
  static constexpr std::array<ArgKind, sizeof...(P)> value{Arg<P>::kind...};
};

// Decodes the arguments in order, checks that the buffer is used up, then calls the body and
// writes its answer. The body does not run unless decoding succeeded in full, so a malformed call
// does not reach the database.
template <auto Body>
bool run(const Connection& conn, ArgReader& in, Slot& slot) {
  using Sig = signature<decltype(Body)>;
  using Params = typename Sig::params;
  // The tuple starts with default values that are overwritten one by one, so each parameter type
  // must be default constructible.
  Params values;
  std::optional<std::string> failure;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto read_one = [&]<std::size_t J>() {
      // After the first failure the position in the buffer means nothing, so later arguments are
      // skipped and the first error is kept. The comma fold below runs left to right, which
      // matches the order of the encoding.
      if (failure) return;
      auto value = Arg<std::tuple_element_t<J, Params>>::read(in, J);
      if (!value) {
        failure = std::move(value.error());
      } else {
        std::get<J>(values) = std::move(*value);
      }
    };
    (read_one.template operator()<I>(), ...);
    (void)read_one;  // an operation without parameters reads none
  }
  (std::make_index_sequence<std::tuple_size_v<Params>>{});
  // Leftover bytes mean the page and the table disagree about the parameters. The index given is
  // one past the last parameter.
  if (!failure && !in.at_end()) failure = in.invalid(std::tuple_size_v<Params>, "more arguments than it takes");
  if (failure) {
    slot = Slot{kText, std::move(*failure), 0};
    return false;
  }
  // Parameters taken by value receive the decoded data by move, and those taken by reference bind
  // to the tuple, which outlives the call.
  auto answer = std::apply([&](auto&&... args) { return Body(conn, std::move(args)...); }, std::move(values));
  if (!answer) {
    slot = Slot{kText, std::move(answer.error()), 0};
    return false;
  }
  // Cleared first because fill sets just the fields its kind needs; otherwise an old text or
  // number could remain.
  slot = Slot{};
  fill(slot, std::move(*answer));
  return true;
}

// The operation of a body: its kinds from its signature, the names given.
template <auto Body>
Operation make_op(std::string_view name, std::string_view keys) {
  using Sig = signature<decltype(Body)>;
  std::vector<std::string_view> names;
  std::size_t start = 0;
  // Runs one step past the end so the last name is closed too; the end test comes first and keeps
  // keys[i] in range. "id name" gives "id" at i = 2 and "name" at i = 7.
  for (std::size_t i = 0; i <= keys.size(); ++i) {
    if (i == keys.size() || keys[i] == ' ') {
      // Skips the empty pieces that an empty list or doubled spaces would give. The names are
      // views into keys, so its text must outlive the operation.
      if (i > start) names.push_back(keys.substr(start, i - start));
      start = i + 1;
    }
  }
  return Operation{name, std::move(names), kinds_of<typename Sig::params>::value, result_kind<typename Sig::answer>(),
                   &run<Body>};
}

}  // namespace calyra_wasm::binding
