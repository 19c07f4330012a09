/*
 * Turns optional JSON text into plain values and looks up typed members in objects already parsed.
 * The text parsers go through one JSON reader; all but the integer one report malformed text as an
 * invalid-argument error. A value of the wrong type is not an error: it comes back as empty, false
 * or zero.
 */
#include "calyra_core/parse.h"

#include "json_reader.h"

namespace calyra_core::parse {
namespace {

// The value parsed, or an empty object when absent.
EngineResult<Json> read(std::optional<std::string_view> value) {
  if (!value) return Json::object();
  auto v = detail::read_json(*value);
  if (!v) return engine_fail(EngineError::invalid_argument(std::move(v.error())));
  return std::move(*v);
}

// Absent text and valid JSON of another type both give an empty optional, so `"a"` yields a, while
// `5` and `null` yield nothing. Only malformed text fails.
EngineResult<std::optional<std::string>> string_of(std::optional<std::string_view> value) {
  if (!value) return std::optional<std::string>();
  auto v = read(value);
  if (!v) return engine_fail(v.error());
  if (!v->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(v->get_ref<const std::string&>());
}

}  // namespace

EngineResult<Json> parse_obj(std::optional<std::string_view> value) { return read(value); }

EngineResult<std::optional<std::string>> parse_string_value(std::optional<std::string_view> value) {
  return string_of(value);
}

EngineResult<std::optional<std::string>> parse_optional_string_value(std::optional<std::string_view> value) {
  return string_of(value);
}

EngineResult<bool> parse_bool_value(std::optional<std::string_view> value) {
  if (!value) return false;
  auto v = read(value);
  if (!v) return engine_fail(v.error());
  return v->is_boolean() && v->get<bool>();
}

// Has no error channel: absent, malformed and non-integer input all give 0, which a caller can't
// tell from a real 0.
std::int64_t parse_i64_value(std::optional<std::string_view> value) {
  if (!value) return 0;
  auto v = detail::read_json(*value);
  if (!v) return 0;
  return detail::as_i64(*v).value_or(0);
}

// The pointer refers into `obj`, so it must not outlive it or a change to it. A non-object has no
// members and gives null.
const Json* member(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const std::string* string_member(const Json& obj, std::string_view key) {
  const Json* m = member(obj, key);
  return m && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

std::optional<std::int64_t> i64_member(const Json& obj, std::string_view key) {
  const Json* m = member(obj, key);
  return m ? detail::as_i64(*m) : std::nullopt;
}

std::optional<std::int64_t> i64_of(const Json& v) { return detail::as_i64(v); }

std::optional<bool> bool_member(const Json& obj, std::string_view key) {
  const Json* m = member(obj, key);
  if (!m || !m->is_boolean()) return std::nullopt;
  return m->get<bool>();
}

}  // namespace calyra_core::parse
