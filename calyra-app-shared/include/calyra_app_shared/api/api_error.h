// ApiError: the one error value of every request to the server.
//
// It holds a kind that callers react to (SessionExpired, EmailUnverified,
// QuotaExceeded, ContentUnavailable, ServerAuthFailure), a plain message, or
// a lower-level failure (transport, TLS, JSON decoding). display() is the
// text of what it holds; callers that react to a condition ask is<Kind>() or
// get<Kind>().
#pragma once

#include <cstdint>
#include "calyra_core/expected.h"
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace calyra_app_shared::api {

struct SessionExpired {};      // "session expired — sign in again"
struct EmailUnverified {};     // "verify your email address to sync"
struct QuotaExceeded {         // "server storage is full"
  std::uint64_t usage_bytes = 0;
  std::uint64_t quota_bytes = 0;
};
struct ContentUnavailable {};  // "this article's saved copy is no longer on the server"
struct ServerAuthFailure {     // "server failed a security check: " + detail
  std::string detail;
};

// A lower-level failure (transport, TLS, JSON decoding): its display text and
// the nested reasons below it, outermost first.
struct Failure {
  std::string text;
  std::vector<std::string> causes;
};

class ApiError {
 public:
  template <class Kind>
  static ApiError of(Kind kind) { return ApiError(Held(std::move(kind))); }
  // An error whose display text is text alone.
  static ApiError message(std::string text) { return ApiError(Held(Message{std::move(text)})); }
  // A lower-level failure, shown as its own text.
  static ApiError failure(std::string text, std::vector<std::string> causes = {}) {
    return ApiError(Held(Failure{std::move(text), std::move(causes)}));
  }

  template <class Kind>
  bool is() const { return std::holds_alternative<Kind>(held_); }
  template <class Kind>
  const Kind* get() const { return std::get_if<Kind>(&held_); }

  std::string display() const;
  // Names the kind and its fields, for diagnostics.
  std::string debug() const;

 private:
  struct Message { std::string text; };
  using Held = std::variant<SessionExpired, EmailUnverified, QuotaExceeded, ContentUnavailable,
                            ServerAuthFailure, Message, Failure>;
  explicit ApiError(Held held) : held_(std::move(held)) {}

  Held held_;
};

template <class T>
using ApiResult = calyra::expected<T, ApiError>;

// The error for an answer outside 200..299.
ApiError map_api_error(std::uint16_t status, std::string_view body);

// "HTTP <status> <reason>: " and server_error_message of the body (read as
// UTF-8, ill-formed bytes replaced): map_api_error's text for the statuses
// it has no kind for, and the text of every failed answer where the kinds
// do not apply.
ApiError generic_error(std::uint16_t status, std::string_view body);

// The message of a generic error answer: the body's "error" string, the
// trimmed body, or a text for the status when the body is empty or HTML.
std::string server_error_message(std::uint16_t status, std::string_view body);

// As map_api_error, except 404 and 410 give ContentUnavailable.
ApiError map_saved_page_error(std::uint16_t status, std::string_view body);

// The registered reason phrase ("Not Found"), or "<unknown status code>".
std::string_view reason_phrase(std::uint16_t status);

}  // namespace calyra_app_shared::api
