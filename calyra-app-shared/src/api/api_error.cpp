/*
 * Turns a failed HTTP response into an ApiError, and an ApiError into text for the user or for
 * diagnostics. map_saved_page_error takes out the statuses that mean missing content and leaves
 * the rest to map_api_error, which recognises a few status and body pairs. What it does not
 * recognise ends in generic_error, which joins the status, its reason phrase and the text
 * server_error_message finds in the body. Bodies are probed leniently: one that is not the
 * expected JSON leads to a more general message, not to a failure of its own.
 */
#include "calyra_app_shared/api/api_error.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "calyra_core/json/reader.h"
#include "calyra_core/text.h"

namespace calyra_app_shared::api {

namespace {

// Merges several lambdas into one visitor by inheriting their call operators. The visitors below
// have no catch-all, so an alternative added to ApiError needs a lambda in both display and debug
// before they compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The body as a JSON object, if it is one.
std::optional<nlohmann::json> json_object(std::string_view body) {
  // Invalid JSON and valid JSON of another kind, such as an array or a bare string, both give
  // nullopt.
  auto v = calyra_core::json::parse_value(body);
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(*v);
}

// Takes the optional so that json_object's result can be passed on untested; no object, no such
// key and a value that is not a string all give nullopt.
std::optional<std::string> string_member(const std::optional<nlohmann::json>& object, const char* key) {
  if (!object) return std::nullopt;
  auto it = object->find(key);
  if (it == object->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A non-negative integer member, else 0.
std::uint64_t count_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // Reached for integers held as signed; the sign test keeps a negative from wrapping to a huge
  // count. Both -5 and 1.5 end as 0.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return 0;
}

}  // namespace

// With status 500 and an empty body the text is "HTTP 500 Internal Server Error: server error";
// with {"error":"disk offline"} it ends in "disk offline" instead.
ApiError generic_error(std::uint16_t status, std::string_view body) {
  return ApiError::message(fmt::format("HTTP {} {}: {}", status, reason_phrase(status),
                                       server_error_message(status, calyra_core::utf8_lossy(body))));
}

std::string ApiError::display() const {
  // std::visit needs one return type from every lambda, hence the explicit std::string on those
  // that return a literal.
  return std::visit(
      Overloaded{
          [](const SessionExpired&) -> std::string { return "session expired \u2014 sign in again"; },
          [](const EmailUnverified&) -> std::string { return "verify your email address to sync"; },
          [](const QuotaExceeded&) -> std::string { return "server storage is full"; },
          [](const ContentUnavailable&) -> std::string {
            return "this article's saved copy is no longer on the server";
          },
          [](const ServerAuthFailure& f) { return "server failed a security check: " + f.detail; },
          [](const Message& m) { return m.text; },
          [](const Failure& f) { return f.text; },
      },
      held_);
}

// Unlike display, this keeps the quota counts and the number of causes. The {:?} format quotes and
// escapes the text, so a line break inside it shows as \n.
std::string ApiError::debug() const {
  return std::visit(
      Overloaded{
          [](const SessionExpired&) -> std::string { return "SessionExpired"; },
          [](const EmailUnverified&) -> std::string { return "EmailUnverified"; },
          [](const QuotaExceeded& q) {
            return fmt::format("QuotaExceeded {{ usage_bytes: {}, quota_bytes: {} }}", q.usage_bytes, q.quota_bytes);
          },
          [](const ContentUnavailable&) -> std::string { return "ContentUnavailable"; },
          [](const ServerAuthFailure& f) { return fmt::format("ServerAuthFailure({:?})", f.detail); },
          [](const Message& m) { return fmt::format("Message({:?})", m.text); },
          [](const Failure& f) { return fmt::format("Failure({:?}, causes: {})", f.text, f.causes); },
      },
      held_);
}

ApiError map_api_error(std::uint16_t status, std::string_view body) {
  if (status == 403) {
    // A 403 with another code, or with no JSON object, falls through to generic_error.
    if (string_member(json_object(body), "code") == "email_unverified") return ApiError::of(EmailUnverified{});
  } else if (status == 409) {
    // A conflict shows the server's own words without the "HTTP 409" prefix. A body without a
    // string "error" gives plain "conflict", even when it holds other text.
    return ApiError::message(string_member(json_object(body), "error").value_or("conflict"));
  } else if (status == 507) {
    auto object = json_object(body);
    if (string_member(object, "code") == "storage_quota_exceeded") {
      // Dereferencing is sound because a matching code can only come from a present object.
      // Missing or malformed counts become 0 and the error stays QuotaExceeded.
      return ApiError::of(QuotaExceeded{count_member(*object, "usage_bytes"), count_member(*object, "quota_bytes")});
    }
  }
  return generic_error(status, body);
}

std::string server_error_message(std::uint16_t status, std::string_view body) {
  std::string trimmed = calyra_core::trim_ws(body);
  // A body whose first character after trimming is '<' is taken for markup, such as a proxy's HTML
  // page, and is replaced by a text chosen from the status.
  if (!trimmed.empty() && trimmed.front() != '<') {
    // Plain text is returned as it is, and so is the whole JSON text when it has no string
    // "error".
    return string_member(json_object(trimmed), "error").value_or(trimmed);
  }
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
  return fmt::format("status {} {}", status, reason_phrase(status));
}

ApiError map_saved_page_error(std::uint16_t status, std::string_view body) {
  // Tested before the general mapping, which would turn both statuses into a generic message; the
  // body is not looked at.
  if (status == 404 || status == 410) return ApiError::of(ContentUnavailable{});
  return map_api_error(status, body);
}

// The phrase comes from this table, not from the response. The views point to string literals, so
// they stay valid for the whole run.
std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // Never empty, so messages built from it keep their shape: a blank 599 reads "HTTP 599
    // <unknown status code>: server error".
    default: return "<unknown status code>";
  }
}

}  // namespace calyra_app_shared::api
