/*
 * Turns one key of a command's JSON payload into a typed C++ value or a failure text. The read
 * functions at the end each pair a converter with required_value or optional; those call lookup to
 * find the key, then hand the found value to the converter, which checks its type and range.
 * Errors travel back as std::unexpected strings without being reworded on the way. The rest builds
 * the texts for failed calls and overwrites secret strings with zeros.
 */
#include "surface/readers.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <limits>

#include "calyra_core/json/error.h"

namespace app_lib::surface {

namespace json = calyra_core::json;

namespace {

// These stand after "expected" in the failure texts. A string element inside an array is reported
// with kString, the array itself with kSequence.
constexpr std::string_view kI64 = "i64";
constexpr std::string_view kU32 = "u32";
constexpr std::string_view kU8 = "u8";
constexpr std::string_view kString = "a string";
constexpr std::string_view kBoolean = "a boolean";
constexpr std::string_view kSequence = "a sequence";

// For a value of the wrong JSON type; invalid_value below is for a whole number outside the range.
// Both keep only the message of the error that calyra_core builds.
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return json::invalid_type(describe(value), expected).message();
}
std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return json::invalid_value(describe(value), expected).message();
}

// An integer of at most `max`: not an integer is a type error, a negative
// or larger one a value error.
ReadResult<std::uint64_t> unsigned_at_most(const nlohmann::json& v, std::uint64_t max, std::string_view expected) {
  // True for signed and unsigned whole numbers alike. A float such as 3.0 is refused here as a
  // type error, even though it has no fraction.
  if (!v.is_number_integer()) return std::unexpected(invalid_type(v, expected));
  // The JSON library keeps signed and unsigned integers apart, so each is read in its own type.
  // The sign is tested before the cast because -1 cast to 64 unsigned bits would become the
  // largest value and could pass a large max.
  const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= max
                                           : (v.get<std::int64_t>() >= 0 &&
                                              static_cast<std::uint64_t>(v.get<std::int64_t>()) <= max);
  if (!fits) return std::unexpected(invalid_value(v, expected));
  // The value is known to be non-negative by now, so reading a signed one as unsigned doesn't
  // change it.
  return v.get<std::uint64_t>();
}

// The key's value; null when the key is missing (or the payload is not an
// object); the bytes-payload detail for a raw body.
ReadResult<const nlohmann::json*> lookup(const ArgSource& source, std::string_view key) {
  // Comes before any question of whether the key is there, so a bytes body fails optional keys as
  // well instead of reading as none.
  if (source.json == nullptr) {
    return std::unexpected(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                       source.command, key));
  }
  // A null pointer is a successful result meaning "no such key"; the callers decide whether that
  // is a failure.
  if (!source.json->is_object()) return nullptr;
  const auto found = source.json->find(key);
  if (found == source.json->end()) return nullptr;
  // Points into the payload instead of copying it, so the result is good only while the payload
  // lives unchanged.
  return &*found;
}

// A required key's value; missing is a failure.
ReadResult<const nlohmann::json*> required(const ArgSource& source, std::string_view key) {
  // Three outcomes come back: an error, which passes through untouched, a null pointer, which
  // becomes the missing-key failure, or the value.
  auto found = lookup(source, key);
  // A null pointer is not the same as a JSON null. With {"name": null} the key is present, so it
  // passes here, and string_of then reports an invalid type.
  if (found && *found == nullptr) {
    return std::unexpected(fmt::format("command {} missing required key {}", source.command, key));
  }
  return found;
}

// An optional key: a missing key and null are none.
template <class T, class Read>
ReadResult<std::optional<T>> optional(const ArgSource& source, std::string_view key, Read read) {
  auto found = lookup(source, key);
  if (!found) return std::unexpected(std::move(found).error());
  // The pointer is tested first, since a missing key leaves nothing to dereference.
  if (*found == nullptr || (*found)->is_null()) return std::optional<T>{};
  // A value that is present but wrong is still a failure: "5" under an optional integer key is
  // reported, not treated as none.
  auto value = read(**found);
  if (!value) return std::unexpected(std::move(value).error());
  return std::optional<T>(std::move(*value));
}

// The return type is whatever the converter returns, so one template serves integers, strings and
// lists, and the converter's result goes back as it is.
template <class Read>
auto required_value(const ArgSource& source, std::string_view key, Read read) -> decltype(read(nlohmann::json{})) {
  auto found = required(source, key);
  if (!found) return std::unexpected(std::move(found).error());
  return read(**found);
}

// Accepts whole numbers that fit 64 signed bits. 9223372036854775807 passes, while
// 9223372036854775808 is an invalid value, because the cast below would otherwise turn it
// negative.
ReadResult<std::int64_t> i64_of(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_value(v, kI64));
    }
    return static_cast<std::int64_t>(u);
  }
  // Unsigned values have returned by now, so this one is signed and fits. Floats fall through to
  // the type error.
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::unexpected(invalid_type(v, kI64));
}

// The string returned is a copy, so wiping the payload later doesn't reach it.
ReadResult<std::string> string_of(const nlohmann::json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, kString));
  return v.get<std::string>();
}

ReadResult<bool> bool_of(const nlohmann::json& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, kBoolean));
  return v.get<bool>();
}

// All or nothing: the first element that isn't a string fails the whole read, and the text
// describes that element, not the array. An empty array gives an empty list.
ReadResult<std::vector<std::string>> strings_of(const nlohmann::json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, kSequence));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& element : v) {
    if (!element.is_string()) return std::unexpected(invalid_type(element, kString));
    out.push_back(element.get<std::string>());
  }
  return out;
}

// Takes an array of numbers from 0 to 255. [1, 256] fails with an invalid value and [1, "2"] with
// an invalid type, each describing the offending element.
ReadResult<std::vector<std::uint8_t>> bytes_of(const nlohmann::json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, kSequence));
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const auto& element : v) {
    auto byte = unsigned_at_most(element, 255, kU8);
    if (!byte) return std::unexpected(std::move(byte).error());
    out.push_back(static_cast<std::uint8_t>(*byte));
  }
  return out;
}

// The limit of 4294967295 is checked before the cast, so the narrowing can't drop bits.
ReadResult<std::uint32_t> u32_of(const nlohmann::json& v) {
  auto value = unsigned_at_most(v, std::numeric_limits<std::uint32_t>::max(), kU32);
  if (!value) return std::unexpected(std::move(value).error());
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string state_not_managed(std::string_view command) {
  return fmt::format(
      "state not managed for field `state` on command `{}`. You must call `.manage()` before using this command",
      command);
}

// Picks the text by the type the value is stored as, so signed and unsigned integers take separate
// branches.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return json::describe_null();
    case nlohmann::json::value_t::boolean:
      return json::describe_bool(value.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
      return json::describe_unsigned(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return json::describe_signed(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return json::describe_float(value.get<double>());
    case nlohmann::json::value_t::string:
      return json::describe_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return json::describe_sequence();
    case nlohmann::json::value_t::object:
      return json::describe_map();
    default:
      return json::describe_sequence();  // a binary value reads as a sequence of bytes
  }
}

ReadResult<std::int64_t> read_i64(const ArgSource& s, std::string_view key) { return required_value(s, key, i64_of); }
ReadResult<std::optional<std::int64_t>> read_opt_i64(const ArgSource& s, std::string_view key) {
  return optional<std::int64_t>(s, key, i64_of);
}
ReadResult<std::string> read_string(const ArgSource& s, std::string_view key) {
  return required_value(s, key, string_of);
}
ReadResult<std::optional<std::string>> read_opt_string(const ArgSource& s, std::string_view key) {
  return optional<std::string>(s, key, string_of);
}
ReadResult<bool> read_bool(const ArgSource& s, std::string_view key) { return required_value(s, key, bool_of); }
ReadResult<std::optional<bool>> read_opt_bool(const ArgSource& s, std::string_view key) {
  return optional<bool>(s, key, bool_of);
}
ReadResult<std::vector<std::string>> read_strings(const ArgSource& s, std::string_view key) {
  return required_value(s, key, strings_of);
}
ReadResult<std::optional<std::vector<std::string>>> read_opt_strings(const ArgSource& s, std::string_view key) {
  return optional<std::vector<std::string>>(s, key, strings_of);
}
ReadResult<std::vector<std::uint8_t>> read_bytes(const ArgSource& s, std::string_view key) {
  return required_value(s, key, bytes_of);
}
ReadResult<std::optional<std::uint32_t>> read_opt_u32(const ArgSource& s, std::string_view key) {
  return optional<std::uint32_t>(s, key, u32_of);
}
// Skips the converters and copies the value as found, which is how a JSON null survives for a
// required key.
ReadResult<nlohmann::json> read_any(const ArgSource& s, std::string_view key) {
  auto found = required(s, key);
  if (!found) return std::unexpected(std::move(found).error());
  return **found;
}

// Compares whole names with case, so "Password" doesn't match. The vault table uses these four
// names; a secret sent under a new key has to be added here to be recognized.
bool is_secret_key(std::string_view key) {
  constexpr std::array<std::string_view, 4> kSecretKeys = {"password", "currentPassword", "newPassword",
                                                           "recoveryCode"};
  return std::ranges::find(kSecretKeys, key) != kSecretKeys.end();
}

// sodium_memzero is used because a compiler may drop an ordinary memset on memory that is about to
// be freed.
void wipe(std::string& text) { sodium_memzero(text.data(), text.size()); }

// Walks arrays and objects recursively and zeros each string in place; numbers, booleans and nulls
// are left as they are.
void wipe_strings(nlohmann::json& value) {
  if (value.is_string()) return wipe(value.get_ref<std::string&>());
  if (value.is_array()) {
    for (auto& element : value) wipe_strings(element);
  } else if (value.is_object()) {
    // The keys are the table's names, no secret; only the values are wiped.
    for (auto& [key, member] : value.items()) wipe_strings(member);
  }
}

}  // namespace app_lib::surface
