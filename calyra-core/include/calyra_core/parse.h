// Decoders of an operation's value text (the JSON payload of a logged or
// pulled operation; absent when the operation carries none).
//
// Only text that is not valid JSON is an error, EngineError::InvalidArgument
// with the JSON reader's description; a valid value of another type falls
// back as each decoder says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "calyra_core/engine_error.h"

namespace calyra_core::parse {

// A parsed JSON value.
using Json = nlohmann::json;

// The value as one JSON document, whatever its type; an absent value gives an
// empty object. Members looked up in a value that is not an object are absent.
EngineResult<Json> parse_obj(std::optional<std::string_view> value);

// A JSON string gives its text; an absent value, null or any other type gives
// nothing, after which the applier leaves the column unchanged.
EngineResult<std::optional<std::string>> parse_string_value(std::optional<std::string_view> value);

// The same results as parse_string_value; the applier stores nothing as NULL.
EngineResult<std::optional<std::string>> parse_optional_string_value(std::optional<std::string_view> value);

// JSON true or false gives that value; absent and every other type give false.
EngineResult<bool> parse_bool_value(std::optional<std::string_view> value);

// A JSON integer within the signed 64-bit range gives its value, as does a
// whole number written with a fraction or exponent (1000.0, 1e3); anything
// else (absent, a real fraction, a string, null, out of range, invalid JSON)
// gives 0.
std::int64_t parse_i64_value(std::optional<std::string_view> value);

// Members of a decoded value, read by type: a member of another type, or any
// member of a value that is not an object, counts as absent.

// The member `key` of `obj`, whatever its type; null when absent.
const Json* member(const Json& obj, std::string_view key);

// The member `key` of `obj` when it is a JSON string; null otherwise.
const std::string* string_member(const Json& obj, std::string_view key);

// The member when it is a JSON integer within the signed 64-bit range, or a
// whole number written as 1000.0 or 1e3 (up to 2^53); a real fraction or a
// larger number is absent.
std::optional<std::int64_t> i64_member(const Json& obj, std::string_view key);

// `v` itself when it is such an integer.
std::optional<std::int64_t> i64_of(const Json& v);

// The member when it is JSON true or false.
std::optional<bool> bool_member(const Json& obj, std::string_view key);

}  // namespace calyra_core::parse
