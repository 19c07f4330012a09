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

// Whether `key` carries a secret: a password or a recovery code.
bool is_secret_key(std::string_view key);

// Overwrites every string in `value` (keys and values, at any depth) with
// zeros before it is freed, so a password does not linger in freed memory
// for a later reader of the process's memory to find. Best effort: copies
// the bodies made are theirs to wipe.
void wipe_strings(nlohmann::json& value);

// Overwrites `text` with zeros; its length stays.
void wipe(std::string& text);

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

// A reader kind, as the command rows name it: the value's type and the
// function that reads it.
template <class T, ReadResult<T> (*Read)(const ArgSource&, std::string_view)>
struct Reader {
  using type = T;
  static constexpr auto read = Read;
};

using I64 = Reader<std::int64_t, read_i64>;
using OptI64 = Reader<std::optional<std::int64_t>, read_opt_i64>;
using Str = Reader<std::string, read_string>;
using OptStr = Reader<std::optional<std::string>, read_opt_string>;
using Bool = Reader<bool, read_bool>;
using OptBool = Reader<std::optional<bool>, read_opt_bool>;
using Strs = Reader<std::vector<std::string>, read_strings>;
using OptStrs = Reader<std::optional<std::vector<std::string>>, read_opt_strings>;
using Bytes = Reader<std::vector<std::uint8_t>, read_bytes>;
using OptU32 = Reader<std::optional<std::uint32_t>, read_opt_u32>;
using Any = Reader<nlohmann::json, read_any>;

}  // namespace app_lib::surface
