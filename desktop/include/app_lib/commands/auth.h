// The account's identity on this device: sign-in, registration, the step
// after a sign-in, the signed-in user, sign-out and account deletion.
//
// The four commands that change who is signed in (login, register_, logout,
// delete_account) run one at a time under AppState::account_lock, held for
// the whole command: two sign-ins interleaved would pair one user's tokens
// with another user's database.
//
// Sign-in and registration, in order (any failure ends the command with its
// text):
//   1. POST "/api/auth/login" or "/api/auth/register" with the e-mail and
//      password exactly as typed ({"email","password"}; a registration never
//      carries "acquisition_source"), no Authorization, through send_signed.
//   2. A status outside 2xx: the text of map_api_error. A body that is not
//      an AuthResponse: the JSON reader's message. An access token whose
//      "sub" is missing or could not name the user's files: "could not
//      decode user_id from access token". Up to here nothing has changed:
//      the user signed in before stays signed in.
//   3. The previous user's background tasks are stopped and the slot is
//      emptied (vaults relocked), so nothing of the old session runs while
//      the new one starts; only then are the new tokens adopted.
//   4. after_login: "auth.json", open_database, one pull (its outcome
//      dropped), start_sync_loop. If a step fails, the new tokens stay in
//      memory (current_auth reports them, or the database's failure to
//      open), the slot stays empty and no task runs.
//
// Sign-out never depends on the server: the sign-out request goes straight
// over the pinned client (no nonce, no signature check) and its outcome is
// ignored. Account deletion changes nothing local unless the server agreed;
// then it clears the tokens, stops the tasks, empties the slot and deletes
// the database with its "-wal" and "-shm" files and the user's "pages"
// folder (each best effort) and "auth.json". Both empty the slot only over
// an unbroken lock ("db lock poisoned" otherwise).
//
// None of these sends "changed"; only start_sync_loop's "sync-status".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/api/auth_tokens.h"

namespace app_lib::commands {

inline constexpr std::string_view kNotSignedIn = "not signed in";

// The signed-in user as the web interface sees it.
struct AccountUser {
  std::string user_id;
  std::string email;  // as typed at sign-in or registration

  bool operator==(const AccountUser&) const = default;
  static constexpr auto kJsonFields =
      std::tuple{json_field("userId", &AccountUser::user_id), json_field("email", &AccountUser::email)};
};

// Signs in with the typed e-mail and password and runs after_login.
CommandResult<AccountUser> login(const std::shared_ptr<AppHandle>& app, AppState& state, std::string email,
                                 std::string password);

// The command "register" ("register" itself is a C++ keyword): the same
// steps as login on "/api/auth/register".
CommandResult<AccountUser> register_(const std::shared_ptr<AppHandle>& app, AppState& state, std::string email,
                                     std::string password);

// The user of the tokens held in memory, or none. Reaches neither the
// server nor the database. Signed in while the user's database did not
// open, it fails with the state's open_failure (the reason and the path).
CommandResult<std::optional<AccountUser>> current_auth(AppHandle& app, AppState& state);

// Saves "auth.json", opens the user's database, pulls once (the outcome is
// dropped, no event) and starts the background tasks. The error is the text
// of the failed save or open. login and register_ call it under the account
// lock, after emptying the slot; it takes no lock of its own. The tasks
// keep `app` weakly and report to it while it lives.
CommandResult<AccountUser> after_login(const std::shared_ptr<AppHandle>& app, AppState& state,
                                       const calyra_app_shared::api::AuthTokens& tokens);

// Stops the tasks, tells the server (when tokens are held; outcome
// ignored), clears the tokens, deletes "auth.json" and empties the slot.
// Fails only with the file's error (the database stays open) or "db lock
// poisoned".
CommandResult<std::monostate> logout(AppHandle& app, AppState& state);

// Asks the server to delete the account (the password confirms it; a 401
// is refreshed once) and, once it agreed, removes everything local of the
// user. An empty 2xx answer is agreement; a body that is not one JSON value
// is the reader's error and changes nothing.
CommandResult<std::monostate> delete_account(AppHandle& app, AppState& state, std::string password);

}  // namespace app_lib::commands
