// The argument readers: one per JSON type of the command tables, each
// reading one key of the call's payload.
//
// A reader answers the value (none allowed for the "or null" kinds) or the
// failure detail, which the command puts after "invalid args `<key>` for
// command `<name>`: ":
//   "command <name> missing required key <key>"     key missing, or the
//                                                   payload not an object
//   "command <name> expected a value for key <key> but the IPC call used a
//    bytes payload"                                 a raw body (the "or
//                                                   null" kinds too)
//   "invalid type: <found>, expected <what>"        wrong JSON type, null
//                                                   for a required key
//   "invalid value: <found>, expected <what>"       a whole number out of
//                                                   range
// <found> is the value as calyra-core's json::describe_* texts give it.
// Members of the object other than the key are never looked at.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app_lib::surface {

// Where a command's readers look: the command's name and its payload,
// null for a raw byte body.
struct ArgSource {
  std::string_view command;
  const nlohmann::json* json = nullptr;
};

template <class T>
using ReadResult = std::expected<T, std::string>;

// "invalid args `<key>` for command `<name>`: <detail>"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);
// "state not managed for field `state` on command `<name>`. You must call
// `.manage()` before using this command"
std::string state_not_managed(std::string_view command);

// The JSON reader's description of a value.
std::string describe(const nlohmann::json& value);

ReadResult<std::int64_t> read_i64(const ArgSource& source, std::string_view key);
ReadResult<std::optional<std::int64_t>> read_opt_i64(const ArgSource& source, std::string_view key);
ReadResult<std::string> read_string(const ArgSource& source, std::string_view key);
ReadResult<std::optional<std::string>> read_opt_string(const ArgSource& source, std::string_view key);
ReadResult<bool> read_bool(const ArgSource& source, std::string_view key);
ReadResult<std::optional<bool>> read_opt_bool(const ArgSource& source, std::string_view key);
ReadResult<std::vector<std::string>> read_strings(const ArgSource& source, std::string_view key);
ReadResult<std::optional<std::vector<std::string>>> read_opt_strings(const ArgSource& source, std::string_view key);
ReadResult<std::vector<std::uint8_t>> read_bytes(const ArgSource& source, std::string_view key);
ReadResult<std::optional<std::uint32_t>> read_opt_u32(const ArgSource& source, std::string_view key);
// Any JSON value, null included; only a missing key fails.
ReadResult<nlohmann::json> read_any(const ArgSource& source, std::string_view key);

// The reader kinds, as the command rows name them.
struct I64 {
  using type = std::int64_t;
  static constexpr auto read = read_i64;
};
struct OptI64 {
  using type = std::optional<std::int64_t>;
  static constexpr auto read = read_opt_i64;
};
struct Str {
  using type = std::string;
  static constexpr auto read = read_string;
};
struct OptStr {
  using type = std::optional<std::string>;
  static constexpr auto read = read_opt_string;
};
struct Bool {
  using type = bool;
  static constexpr auto read = read_bool;
};
struct OptBool {
  using type = std::optional<bool>;
  static constexpr auto read = read_opt_bool;
};
struct Strs {
  using type = std::vector<std::string>;
  static constexpr auto read = read_strings;
};
struct OptStrs {
  using type = std::optional<std::vector<std::string>>;
  static constexpr auto read = read_opt_strings;
};
struct Bytes {
  using type = std::vector<std::uint8_t>;
  static constexpr auto read = read_bytes;
};
struct OptU32 {
  using type = std::optional<std::uint32_t>;
  static constexpr auto read = read_opt_u32;
};
struct Any {
  using type = nlohmann::json;
  static constexpr auto read = read_any;
};

}  // namespace app_lib::surface
