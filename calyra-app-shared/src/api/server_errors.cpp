/*
 * Turns the status and raw body of a failed HTTP answer into an ApiError. map_saved_page_error
 * settles two statuses itself and hands the rest to map_api_error, which picks a typed error from
 * the status and the JSON "code" member. What it doesn't recognize ends in generic_error, which
 * repairs the body's UTF-8 before server_error_message looks for readable text in it. Nothing is
 * kept between calls; the reason phrases are a constant table.
 */
#include "calyra_app_shared/api/server_errors.h"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "calyra_core/json/reader.h"
#include "calyra_core/text.h"

namespace calyra_app_shared::api {
namespace {

using Json = nlohmann::json;

// A body that doesn't parse becomes nullopt, so callers treat it just like JSON without the member
// they want.
std::optional<Json> parse_json(std::string_view body) {
  auto value = calyra_core::json::parse_value(body);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The string member `key` of a JSON object body, if the body is one.
std::optional<std::string> string_member(const std::optional<Json>& body, const char* key) {
  if (!body || !body->is_object()) return std::nullopt;
  auto it = body->find(key);
  if (it == body->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An empty optional never equals a string, so a missing or non-string "code" gives false.
bool has_code(const std::optional<Json>& body, std::string_view code) {
  return string_member(body, "code") == code;
}

// A member that is a JSON integer of at least 0; anything else counts as 0.
std::uint64_t byte_count(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return 0;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // Reached for integers held as signed: -5 fails the test and counts as 0, as does 1.5, which is
  // no integer at all.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::uint64_t>();
  return 0;
}

// With status 404 and an empty body this gives "HTTP 404 Not Found: not found".
ApiError generic_error(std::uint16_t status, std::string_view body) {
  return ApiError::message(
      fmt::format("HTTP {}: {}", status_text(status), server_error_message(status, utf8_lossy(body))));
}

// The fallback wording when the body has no usable text. A status with no case of its own, such as
// 418, gives "status 418 <unknown status code>".
std::string message_for_status(std::uint16_t status) {
  switch (status) {
    case 401: return "invalid credentials";
    case 403: return "access denied";
    case 404: return "not found";
    case 405: return "API endpoint unreachable";
    case 409: return "conflict";
    case 429: return "too many requests \u2014 try again in a minute";
    default: break;
  }
  if (status >= 500 && status <= 599) return "server error";
  return "status " + status_text(status);
}

// The size must match the number of rows: with too few rows the array would end in entries for
// code 0. Lookup is linear, so the order is only for reading.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 61> kReasonPhrases{{
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
}};

// Length of the well-formed UTF-8 character at bytes[i], or 0 when the bytes
// there are ill-formed; `bad` is then the length of the maximal ill-formed
// subpart to replace.
std::size_t utf8_char_length(std::string_view bytes, std::size_t i, std::size_t& bad) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  // A bad first or second byte costs one byte; the loop raises this as further bytes prove valid.
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t len;
  // The narrower ranges below shut out overlong forms (after E0 and F0), surrogates (after ED) and
  // values above U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // C0 and C1 could only start overlong forms, so they fall through to the final return with stray
  // continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
  else if (b0 == 0xE0) { len = 3; lo = 0xA0; }
  else if (b0 == 0xED) { len = 3; hi = 0x9F; }
  else if (b0 >= 0xE1 && b0 <= 0xEF) len = 3;
  else if (b0 == 0xF0) { len = 4; lo = 0x90; }
  else if (b0 == 0xF4) { len = 4; hi = 0x8F; }
  else if (b0 >= 0xF1 && b0 <= 0xF3) len = 4;
  else return 0;
  for (std::size_t k = 1; k < len; ++k) {
    // A character cut off by the end of the input: for a final E2 82, `bad` is 2 by now, so both
    // bytes become one replacement character.
    if (i + k >= bytes.size()) return 0;
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    bad = k + 1;
  }
  return len;
}

}  // namespace

// A 403 or 507 whose "code" is not the expected one leaves the switch and gets the generic
// message, as other statuses do.
ApiError map_api_error(std::uint16_t status, std::string_view body) {
  switch (status) {
    case 403:
      if (has_code(parse_json(body), "email_unverified")) return EmailUnverified{};
      break;
    case 409:
      // The server's own text goes out without the "HTTP 409" prefix that generic_error would add.
      return ApiError::message(string_member(parse_json(body), "error").value_or("conflict"));
    case 507: {
      auto json = parse_json(body);
      if (has_code(json, "storage_quota_exceeded")) {
        // has_code was true, so `json` holds an object and can be dereferenced. A missing count is
        // reported as 0.
        return QuotaExceeded{byte_count(*json, "usage_bytes"), byte_count(*json, "quota_bytes")};
      }
      break;
    }
    default:
      break;
  }
  return generic_error(status, body);
}

std::string server_error_message(std::uint16_t status, std::string_view text) {
  std::string trimmed = calyra_core::trim_ws(text);
  // A leading '<' is taken for an HTML or XML page, which would make a poor message, so the status
  // decides the wording instead.
  if (trimmed.empty() || trimmed.front() == '<') return message_for_status(status);
  // {"error":"disk full"} gives "disk full"; plain text, or JSON without a string "error", is
  // returned whole.
  return string_member(parse_json(trimmed), "error").value_or(trimmed);
}

ApiError map_saved_page_error(std::uint16_t status, std::string_view body) {
  // Decided by status alone, before the body is parsed.
  if (status == 404 || status == 410) return ContentUnavailable{};
  return map_api_error(status, body);
}

// The view points at a string literal, so it stays valid after the call.
std::optional<std::string_view> reason_phrase(std::uint16_t status) {
  for (const auto& [code, phrase] : kReasonPhrases) {
    if (code == status) return phrase;
  }
  return std::nullopt;
}

std::string status_text(std::uint16_t status) {
  return fmt::format("{} {}", status, reason_phrase(status).value_or("<unknown status code>"));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a starting size: U+FFFD takes three bytes and may stand for a single bad one, so the
  // output can outgrow the input.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // utf8_char_length sets this before it returns, and to at least 1, so the loop moves forward
    // on bad input too.
    std::size_t bad;
    if (const std::size_t len = utf8_char_length(bytes, i, bad); len != 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\uFFFD");
      i += bad;
    }
  }
  return out;
}

}  // namespace calyra_app_shared::api
