// The frame of every synchronous command body, and how errors become the
// text the web interface receives.
//
//   with_db(state, body)         takes the slot with lock_db (a slot broken
//                                by an earlier crash is warned about and
//                                used), answers "no database open" for an
//                                empty slot, otherwise runs body(conn)
//   with_db_strict(state, body)  the same, but a broken slot answers
//                                "db lock poisoned", tested before the empty
//                                slot (the four vault password commands)
//
// The body returns a value, or std::expected of a value and an error; an
// error answers its display() text (the outermost message, no causes). The
// lock is held until the body has returned, so a body builds its interface
// records inside it. An exception escaping the body is not caught: it
// passes to the command surface, and the guard released while it unwinds
// marks the slot broken, for good.
#pragma once

#include <concepts>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/sqlite.h"

namespace app_lib::commands {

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
using CommandResult = std::expected<T, std::string>;

// The display text of an error value (a text is its own).
inline std::string error_text(std::string text) { return text; }
template <class E>
  requires requires(const E& e) {
    { e.display() } -> std::convertible_to<std::string>;
  }
std::string error_text(const E& error) {
  return error.display();
}

// "wrong-secret" for a wrong password or recovery code, else the error's
// display text.
std::string vault_error_to_string(calyra_app_shared::vaults::VaultError error);

namespace detail {

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

template <class R>
struct answer_of {
  using type = R;
};
template <class T, class E>
struct answer_of<std::expected<T, E>> {
  using type = T;
};

template <class Body>
using body_answer_t =
    typename answer_of<std::invoke_result_t<Body&, const calyra_core::sql::Connection&>>::type;

template <class Body>
CommandResult<body_answer_t<Body>> run_body(const calyra_core::sql::Connection& conn, Body& body) {
  using R = std::invoke_result_t<Body&, const calyra_core::sql::Connection&>;
  if constexpr (is_expected<R>::value) {
    auto result = body(conn);
    if (!result) return std::unexpected(error_text(std::move(result.error())));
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
CommandResult<detail::body_answer_t<Body>> with_db(AppState& state, Body&& body) {
  auto guard = calyra_app_shared::sync_engine::lock_db(*state.db);
  if (!guard.is_open()) return std::unexpected(std::string(kNoDatabaseOpen));
  return detail::run_body(*guard.conn(), body);
}

template <class Body>
CommandResult<detail::body_answer_t<Body>> with_db_strict(AppState& state, Body&& body) {
  auto guard = calyra_app_shared::sync_engine::lock_db_strict(*state.db);
  if (!guard) return std::unexpected(std::move(guard.error()));
  if (!guard->is_open()) return std::unexpected(std::string(kNoDatabaseOpen));
  return detail::run_body(*guard->conn(), body);
}

}  // namespace app_lib::commands
