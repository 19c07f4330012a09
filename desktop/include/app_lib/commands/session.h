// A signed-in user's database in the slot, the pair of background tasks
// (the sync loop and the offline-cache sweep), the "sync-status" event and
// the sign-out an expired session implies.
//
// Locks: the slot's lock, sync_stop's lock and the API client's token lock
// are taken one after another, never two at once, and nothing is emitted
// while the slot's lock is held (the sign-out of emit_sync_status takes it,
// and it is not recursive).
//
// Every close of a user's database relocks its vaults first (relock_all on
// the outgoing connection), so no decrypted row stays in the file and no
// key in memory once the user is gone; a relock error goes to the
// diagnostic log and the close goes on.
//
// Lines on standard error (each followed by the error's display text):
//   "[sync] data root unresolved, sync loop not started: "
//   "[auth] failed to clear expired tokens: "
//   "[auth] failed to persist rotated tokens: "
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "calyra_app_shared/api/auth_tokens.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/status.h"

namespace app_lib::commands {

using calyra_app_shared::sync_engine::SyncStatus;
using calyra_app_shared::sync_engine::SyncStatusKind;

inline constexpr std::string_view kSyncStatusEvent = "sync-status";
inline constexpr std::string_view kSyncFailed = "sync failed";

// Opens the user's database (users/<user id>.db of the store's data
// directory, made and migrated when missing), removes the seeded Inbox (list
// 1) from a database that never pulled and holds no local change, relocks
// every vault, and only then swaps it into the slot, relocking and closing
// the connection it replaces. Any error leaves the slot as it was: "path: "
// for a bad user id or directory, "sqlite: " or "migration: " for the
// database, or the vaults' text.
// A failure is also kept in the state's open_failure (open_failure_text),
// which a success clears.
CommandResult<void> open_database(AppState& state, std::string_view user_id);

inline constexpr std::string_view kOpenFailurePrefix = "Your data could not be opened: ";

// "Your data could not be opened: <reason> (<the database file's path>)".
std::string open_failure_text(std::string_view reason, std::string_view user_id);

// Relocks the vaults of the guard's connection and empties the slot (a new
// generation); nothing when it is empty.
void close_database(calyra_app_shared::sync_engine::DbSlot::Guard& guard);

// Stops a running pair, keeps a new stop signal, emits the standing warning
// as "idle", and starts the sync loop and then the sweep. An unresolvable
// data root is reported on standard error and starts no task. Never fails.
void start_sync_loop(const std::shared_ptr<AppHandle>& app, AppState& state);

// Sends the stop signal of the running pair, if any; does not wait.
void stop_sync_loop(AppState& state);

// Stops the running pair and empties the slot (relocking its vaults), so
// nothing of the session runs on: before another user's session starts, and
// when the window closes. Takes the recovering lock, as open_database does.
void end_session(AppState& state);

// The event's payload: {"status": <kind's text>, "warning": <text or null>},
// and "applied": whether its pull applied another device's operation, when given.
std::string sync_status_payload(const SyncStatus& status, std::optional<bool> applied = std::nullopt);

// Sends "sync-status". For signed_out it first signs out: stops the tasks,
// clears the client's tokens, deletes "auth.json" (a failure is reported on
// standard error) and, unless the slot is broken, relocks, closes and
// empties it.
void emit_sync_status(AppHandle& app, SyncStatus status, std::optional<bool> applied = std::nullopt);

// The command: with no database open, "no database open", its status
// "error" with that text. Otherwise one push (spawn_sync_push, task "sync push") and then,
// whatever the push came to, one pull (the state's pull, task "sync pull"),
// each awaited; the status of the two and the standing warning is emitted,
// with "applied" telling whether the pull applied any operation of another
// device (this device's own, echoed back, do not count). It sends no
// "changed". Answers nothing
// for idle, else the status's message or "sync failed". When the slot's
// generation changed while it ran (a sign-out, another user), the outcome
// belongs to no one: nothing is emitted, nobody is signed out, and it
// answers nothing.
CommandResult<void> sync_now(AppHandle& app);

// Saves rotated tokens to "auth.json", bound to `server` (the client's base
// URL); a failure is reported on standard error and the new tokens stay in
// use in memory.
void persist_rotated_tokens(std::string_view server, const calyra_app_shared::api::AuthTokens& tokens);

// Gives the client the callback that runs persist_rotated_tokens.
void install_token_persistence(const std::shared_ptr<AppHandle>& app, ApiClient& api);

}  // namespace app_lib::commands
