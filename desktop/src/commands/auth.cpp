#include "app_lib/commands/auth.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "app_lib/commands/device.h"
#include "app_lib/commands/session.h"
#include "app_lib/commands/store.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/api/token_file.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/paths.h"

namespace app_lib::commands {

namespace api = calyra_app_shared::api;
namespace engine = calyra_app_shared::sync_engine;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLoginPath = "/api/auth/login";
constexpr std::string_view kRegisterPath = "/api/auth/register";
constexpr std::string_view kLogoutPath = "/api/auth/logout";
constexpr std::string_view kDeleteAccountPath = "/api/account/delete";
constexpr std::string_view kJsonType = "application/json";

using calyra_app_shared::http::is_success;

AccountUser user_of(const api::AuthTokens& tokens) { return AccountUser{tokens.user_id, tokens.email}; }

// The user id the access token names, when it could name the user's files.
std::optional<std::string> checked_user_id(std::string_view access_token) {
  auto user_id = api::decode_token_user_id(access_token);
  if (!user_id || !calyra_core::paths::is_valid_user_id(*user_id)) return std::nullopt;
  return user_id;
}

// Empties the slot over an unbroken lock only: a crash that broke it may
// have left a change half done.
CommandResult<void> close_strictly(AppState& state) {
  auto guard = engine::lock_db_strict(*state.db);
  if (!guard) return std::unexpected(std::move(guard.error()));
  close_database(*guard);
  return {};
}

// Sign-in and registration: the same steps on their own path and body.
CommandResult<AccountUser> sign_in(const std::shared_ptr<AppHandle>& app, AppState& state, std::string_view path,
                                   calyra_vault_crypto::WipedString body, std::string email) {
  std::lock_guard account(state.account_lock);

  calyra_app_shared::http::Request request{"POST", state.api.base_url() + std::string(path), {}, std::move(body)};
  request.headers.emplace_back("Content-Type", std::string(kJsonType));
  auto answer = api::send_signed(state.api, std::move(request));
  if (!answer) return std::unexpected(answer.error().display());
  if (!is_success(answer->status)) return std::unexpected(api::map_api_error(answer->status, answer->body).display());
  auto auth = api::parse_auth_response(answer->body);
  if (!auth) return std::unexpected(auth.error().display());
  if (!checked_user_id(auth->access_token)) return std::unexpected(std::string(api::kUndecodableUserId));

  end_session(state);
  auto tokens = state.api.adopt_session(std::move(email), std::move(auth->access_token), std::move(auth->refresh_token));
  if (!tokens) return std::unexpected(tokens.error().display());
  return after_login(app, state, *tokens);
}

// {"password": …}, the password unchanged, written into room enough for it
// escaped at its longest (so that no shorter copy is left behind).
calyra_vault_crypto::WipedString deletion_body(std::string_view password) {
  calyra_core::json::Writer out;
  out.reserve(16 + 6 * password.size());
  out.begin_object().member("password", password).end_object();
  return out.take();
}

// Deletes a file, ignoring any failure (a missing file included).
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The user's database with its side files and "pages" folder, best effort.
void remove_user_files(std::string_view user_id) {
  if (auto db_path = calyra_core::paths::database_path(store_name(), user_id)) {
    remove_quietly(*db_path);
    remove_quietly(db_path->string() + "-wal");
    remove_quietly(db_path->string() + "-shm");
  }
  auto data_dir = calyra_core::paths::project_data_dir(store_name());
  if (!data_dir) return;
  if (auto pages = calyra_core::paths::user_pages_dir(*data_dir, user_id)) {
    std::error_code ignored;
    fs::remove_all(*pages, ignored);
  }
}

// A deletion answer the server agreed with: empty (the account is gone
// and nothing was said) or one JSON value.
CommandResult<void> check_deletion_answer(std::string_view body) {
  if (body.empty()) return {};
  auto value = calyra_core::json::parse_value(body);
  if (!value) return std::unexpected(value.error().display());
  return {};
}

}  // namespace

CommandResult<AccountUser> login(const std::shared_ptr<AppHandle>& app, AppState& state, std::string email,
                                 std::string password) {
  const WipedOnExit wiped({&password});
  calyra_vault_crypto::WipedString body = api::to_json(api::LoginRequest{email, password});
  return sign_in(app, state, kLoginPath, std::move(body), std::move(email));
}

CommandResult<AccountUser> register_(const std::shared_ptr<AppHandle>& app, AppState& state, std::string email,
                                     std::string password) {
  const WipedOnExit wiped({&password});
  calyra_vault_crypto::WipedString body = api::to_json(api::RegisterRequest{email, password, std::nullopt});
  return sign_in(app, state, kRegisterPath, std::move(body), std::move(email));
}

CommandResult<std::optional<AccountUser>> current_auth(AppHandle& /*app*/, AppState& state) {
  auto tokens = state.api.tokens();
  if (!tokens) return std::optional<AccountUser>();
  // Signed in but without the data: the window says so rather than show
  // an account that looks empty.
  if (auto failure = state.open_failure.get()) return std::unexpected(std::move(*failure));
  return std::optional(user_of(*tokens));
}

CommandResult<AccountUser> after_login(const std::shared_ptr<AppHandle>& app, AppState& state,
                                       const api::AuthTokens& tokens) {
  if (auto saved = api::save_auth_file_for(store_name(), state.api.base_url(), tokens); !saved)
    return std::unexpected(saved.error().display());
  if (auto opened = open_database(state, tokens.user_id); !opened) return std::unexpected(std::move(opened.error()));

  // One pull before the window shows the account; whatever it came to, the
  // sync loop reports on its own later.
  (void)state.tasks.pull(*state.runtime, state.api, state.db);

  start_sync_loop(app, state);
  return user_of(tokens);
}

CommandResult<std::monostate> logout(AppHandle& /*app*/, AppState& state) {
  std::lock_guard account(state.account_lock);
  stop_sync_loop(state);
  std::optional<std::string> device_id;
  if (auto id = local_device_id(state)) device_id = std::move(*id);

  if (auto refresh = state.api.refresh_token()) {
    const std::string access = state.api.access_token().value_or("");
    auto request =
        api::authorized_request(state.api, "POST", state.api.base_url() + std::string(kLogoutPath), access,
                                std::nullopt, api::to_json(api::RefreshRequest{std::move(*refresh), device_id}));
    // Straight over the pinned client: a server that is away, refuses or
    // answers badly must not keep the user signed in.
    (void)state.api.http().send(request);
    state.api.set_tokens(std::nullopt);
  }

  if (auto deleted = api::delete_auth_file(store_name()); !deleted) return std::unexpected(deleted.error().display());
  if (auto closed = close_strictly(state); !closed) return std::unexpected(std::move(closed.error()));
  return std::monostate{};
}

CommandResult<std::monostate> delete_account(AppHandle& /*app*/, AppState& state, std::string password) {
  const WipedOnExit wiped({&password});
  std::lock_guard account(state.account_lock);
  auto tokens = state.api.tokens();
  if (!tokens) return std::unexpected(std::string(kNotSignedIn));

  api::Call call{.method = "POST",
                 .path = std::string(kDeleteAccountPath),
                 .query = std::nullopt,
                 .json_body = deletion_body(password),
                 .user_id = tokens->user_id};
  auto answer = api::authorized_call(state.api, call);
  if (!answer) return std::unexpected(answer.error().display());
  if (auto agreed = check_deletion_answer(answer->body); !agreed) return std::unexpected(std::move(agreed.error()));

  state.api.set_tokens(std::nullopt);
  stop_sync_loop(state);
  if (auto closed = close_strictly(state); !closed) return std::unexpected(std::move(closed.error()));
  remove_user_files(tokens->user_id);
  if (auto deleted = api::delete_auth_file(store_name()); !deleted) return std::unexpected(deleted.error().display());
  return std::monostate{};
}

}  // namespace app_lib::commands
