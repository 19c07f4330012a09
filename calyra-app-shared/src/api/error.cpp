/*
 * Gives an ApiError two texts: display for the user and diagnostic for logs, with the kind of
 * error and its fields. Both visit the same variant, so a new kind of error needs a branch in each
 * or the code does not compile.
 */
#include "calyra_app_shared/api/error.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace calyra_app_shared::api {
namespace {

// Merges several lambdas into one object whose call operator is picked by the argument's type, as
// std::visit needs. All branches must return the same type, hence the explicit std::string on
// those that return a literal.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string ApiError::display() const {
  return std::visit(
      Overloaded{
          [](const SessionExpired&) -> std::string { return "session expired \u2014 sign in again"; },
          [](const EmailUnverified&) -> std::string { return "verify your email address to sync"; },
          [](const QuotaExceeded&) -> std::string { return "server storage is full"; },
          [](const ContentUnavailable&) -> std::string {
            return "this article's saved copy is no longer on the server";
          },
          [](const ServerAuthFailure& e) { return "server failed a security check: " + e.detail; },
          [](const Message& e) { return e.text; },
          [](const TransportFailure& e) { return e.message; },
          [](const calyra_core::json::Error& e) { return e.display(); },
      },
      value_);
}

std::string ApiError::diagnostic() const {
  return std::visit(
      Overloaded{
          [](const SessionExpired&) -> std::string { return "SessionExpired"; },
          [](const EmailUnverified&) -> std::string { return "EmailUnverified"; },
          [](const QuotaExceeded& e) {
            // Doubled braces print as single ones: QuotaExceeded { usage_bytes: 5, quota_bytes: 4
            // }.
            return fmt::format("QuotaExceeded {{ usage_bytes: {}, quota_bytes: {} }}", e.usage_bytes,
                               e.quota_bytes);
          },
          [](const ContentUnavailable&) -> std::string { return "ContentUnavailable"; },
          [](const ServerAuthFailure& e) { return fmt::format("ServerAuthFailure({:?})", e.detail); },
          [](const Message& e) { return fmt::format("Message({:?})", e.text); },
          [](const TransportFailure& e) {
            return fmt::format("Transport {{ message: {:?}, causes: {} }}", e.message, e.causes);
          },
          [](const calyra_core::json::Error& e) { return fmt::format("Json({:?})", e.display()); },
      },
      value_);
}

}  // namespace calyra_app_shared::api
