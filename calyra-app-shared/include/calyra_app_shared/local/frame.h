// The frame of the local command bodies: the commands that only read and
// write the user's database, shared by the desktop program's command layer
// and the browser engine.
//
//   in_frame(conn, body)   runs body(conn); an error value answers its
//                          display() text (the outermost message, no
//                          causes), a text is its own
//
// A body returns a value, or calyra::expected of a value and an error. The
// caller holds the database for the whole call (the desktop its slot's
// lock, the engine its one thread), so a body builds its interface records
// inside it.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/expected.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// Overwrites the given strings (a command's passwords and recovery codes)
// with zeros when the body's scope ends, so they do not linger in freed
// memory. Best effort: a copy made further down is that code's to wipe.
class WipedOnExit {
 public:
  explicit WipedOnExit(std::initializer_list<std::string*> secrets) : secrets_(secrets) {}
  ~WipedOnExit();
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;

 private:
  std::vector<std::string*> secrets_;
};

inline constexpr std::string_view kNoDatabaseOpen = "no database open";
inline constexpr std::string_view kWrongSecret = "wrong-secret";

// A command's answer: its value, or the error text for the web interface.
template <class T>
using Answer = calyra::expected<T, std::string>;

// The display text of an error value (a text is its own).
inline std::string error_text(std::string text) { return text; }
template <class E>
requires requires(const E& e) {
  { e.display() } -> std::convertible_to<std::string>;
}
std::string error_text(const E& error) { return error.display(); }

// "wrong-secret" for a wrong password or recovery code, else the error's
// display text.
std::string vault_error_to_string(calyra_app_shared::vaults::VaultError error);

namespace detail {

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<calyra::expected<T, E>> : std::true_type {};

template <class R>
struct answer_of {
  using type = R;
};
template <class T, class E>
struct answer_of<calyra::expected<T, E>> {
  using type = T;
};

template <class Body>
using body_answer_t = typename answer_of<std::invoke_result_t<Body&, const calyra_core::sql::Connection&>>::type;

template <class Body>
Answer<body_answer_t<Body>> run_body(const calyra_core::sql::Connection& conn, Body& body) {
  using R = std::invoke_result_t<Body&, const calyra_core::sql::Connection&>;
  if constexpr (is_expected<R>::value) {
    auto result = body(conn);
    if (!result) return calyra::unexpected(error_text(std::move(result.error())));
    if constexpr (std::is_void_v<body_answer_t<Body>>) {
      return {};
    } else {
      return std::move(*result);
    }
  } else if constexpr (std::is_void_v<R>) {
    body(conn);
    return {};
  } else {
    return body(conn);
  }
}

}  // namespace detail

template <class Body>
Answer<detail::body_answer_t<Body>> in_frame(const calyra_core::sql::Connection& conn, Body&& body) {
  return detail::run_body(conn, body);
}

}  // namespace calyra_app_shared::local
