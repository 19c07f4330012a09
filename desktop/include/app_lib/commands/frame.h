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
#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/sqlite.h"

namespace app_lib::commands {

using calyra_app_shared::local::error_text;
using calyra_app_shared::local::kNoDatabaseOpen;
using calyra_app_shared::local::kWrongSecret;
using calyra_app_shared::local::vault_error_to_string;
using calyra_app_shared::local::WipedOnExit;

// A command's answer: its value, or the error text for the web interface.
template <class T>
using CommandResult = calyra_app_shared::local::Answer<T>;

namespace detail {
using calyra_app_shared::local::detail::body_answer_t;
using calyra_app_shared::local::detail::run_body;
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

// A local command body (calyra_app_shared/local) run in with_db's frame,
// and in with_db_strict's.
template <class Core, class... Args>
auto run_local(AppState& state, Core&& core, Args&&... args) {
  return with_db(state,
                 [&](const calyra_core::sql::Connection& conn) { return core(conn, std::forward<Args>(args)...); });
}
template <class Core, class... Args>
auto run_local_strict(AppState& state, Core&& core, Args&&... args) {
  return with_db_strict(
      state, [&](const calyra_core::sql::Connection& conn) { return core(conn, std::forward<Args>(args)...); });
}

}  // namespace app_lib::commands
