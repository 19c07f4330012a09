// The one error value of the server client.
//
// It holds either a kind that callers react to, a plain message, or a failure
// below HTTP (transport, TLS, JSON decoding). A caller that must react to a
// condition asks for the kind and reads its fields:
//
//   if (auto* q = err.get<api::QuotaExceeded>()) show(q->usage_bytes, q->quota_bytes);
//   if (err.is<api::SessionExpired>()) sign_out();
//
// every other caller shows `display()`.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "calyra_core/json/error.h"

namespace calyra_app_shared::api {

// "session expired — sign in again"
struct SessionExpired {
  bool operator==(const SessionExpired&) const = default;
};

// "verify your email address to sync"
struct EmailUnverified {
  bool operator==(const EmailUnverified&) const = default;
};

// "server storage is full"
struct QuotaExceeded {
  std::uint64_t usage_bytes = 0;
  std::uint64_t quota_bytes = 0;
  bool operator==(const QuotaExceeded&) const = default;
};

// "this article's saved copy is no longer on the server"
struct ContentUnavailable {
  bool operator==(const ContentUnavailable&) const = default;
};

// "server failed a security check: " followed by the detail.
struct ServerAuthFailure {
  std::string detail;
  bool operator==(const ServerAuthFailure&) const = default;
};

// An error that is its text alone.
struct Message {
  std::string text;
  bool operator==(const Message&) const = default;
};

// A request that got no answer: connection, TLS or time-out. `message` is
// the display text; `causes` are the nested reasons, outermost first.
struct TransportFailure {
  std::string message;
  std::vector<std::string> causes;
  bool operator==(const TransportFailure&) const = default;
};

class ApiError {
 public:
  using Value = std::variant<SessionExpired, EmailUnverified, QuotaExceeded, ContentUnavailable,
                             ServerAuthFailure, Message, TransportFailure, calyra_core::json::Error>;

  template <class K>
    requires std::constructible_from<Value, K>
  ApiError(K kind) : value_(std::move(kind)) {}  // NOLINT: every kind converts

  static ApiError message(std::string text) { return ApiError(Message{std::move(text)}); }

  template <class K>
  bool is() const { return std::holds_alternative<K>(value_); }

  template <class K>
  const K* get() const { return std::get_if<K>(&value_); }

  const Value& value() const { return value_; }

  // The text users see.
  std::string display() const;

  // The kind's name with its fields, for logs.
  std::string diagnostic() const;

  bool operator==(const ApiError&) const = default;

 private:
  Value value_;
};

template <class T>
using ApiResult = std::expected<T, ApiError>;

}  // namespace calyra_app_shared::api
