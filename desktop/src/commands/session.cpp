#include "app_lib/commands/session.h"

#include <cstdio>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app_lib/commands/store.h"
#include "calyra_app_shared/api/token_file.h"
#include "calyra_app_shared/diagnostics.h"
#include "calyra_app_shared/local/database.h"
#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/sync_engine/sync_loop.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/db.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/paths.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"

namespace app_lib::commands {

namespace api = calyra_app_shared::api;
namespace engine = calyra_app_shared::sync_engine;
namespace runtime = calyra_app_shared::runtime;
namespace vaults = calyra_app_shared::vaults;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;

namespace {

constexpr std::string_view kLogTarget = "app_lib::commands";

void print_error(std::string_view prefix, std::string_view text) {
  std::fputs(fmt::format("{}{}\n", prefix, text).c_str(), stderr);
}

CoreResult<Connection> open_and_prepare(std::string_view user_id) {
  LET(path, calyra_core::paths::database_path(store_name(), user_id));
  LET(conn, calyra_core::db::open(path.string()));
  TRY(calyra_app_shared::local::drop_seeded_inbox(conn));
  return std::move(conn);
}

// Relocks the vaults of a connection about to be closed.
void relock_outgoing(const Connection& conn) {
  auto relocked = vaults::relock_all(conn);
  if (!relocked) {
    calyra_app_shared::diagnostics::write(calyra_app_shared::diagnostics::Level::Warning, kLogTarget,
                                          "relock before closing the database failed: " + relocked.error().display());
  }
}

// The local part of a sign-out for an expired session.
void sign_out_locally(AppState& state) {
  stop_sync_loop(state);
  state.api.set_tokens(std::nullopt);
  auto deleted = api::delete_auth_file(store_name());
  if (!deleted) print_error("[auth] failed to clear expired tokens: ", deleted.error().display());
  auto guard = state.db->lock();
  if (state.db->is_poisoned()) return;  // a half-done change may be in it: leave it be
  close_database(guard);
}

template <class T>
std::optional<api::ApiError> error_of(api::ApiResult<T> result) {
  if (result) return std::nullopt;
  return std::move(result.error());
}

}  // namespace

CommandResult<void> open_database(AppState& state, std::string_view user_id) {
  auto failed = [&](std::string reason) -> CommandResult<void> {
    state.open_failure.set(open_failure_text(reason, user_id));
    return std::unexpected(std::move(reason));
  };
  auto conn = open_and_prepare(user_id);
  if (!conn) return failed(conn.error().display());
  auto relocked = vaults::relock_all(*conn);
  if (!relocked) return failed(relocked.error().display());

  auto guard = engine::lock_db(*state.db);
  if (guard.is_open()) relock_outgoing(*guard.conn());
  guard.set_database(engine::OpenDatabase{std::move(*conn), std::string(user_id)});
  state.open_failure.set(std::nullopt);
  return {};
}

std::string open_failure_text(std::string_view reason, std::string_view user_id) {
  auto path = calyra_core::paths::database_path(store_name(), user_id);
  if (!path) return fmt::format("{}{}", kOpenFailurePrefix, reason);
  return fmt::format("{}{} ({})", kOpenFailurePrefix, reason, path->string());
}

void close_database(engine::DbSlot::Guard& guard) {
  if (!guard.is_open()) return;
  relock_outgoing(*guard.conn());
  guard.clear();
}

void start_sync_loop(const std::shared_ptr<AppHandle>& app, AppState& state) {
  stop_sync_loop(state);
  auto [sender, receiver] = runtime::watch::channel(false);
  state.sync_stop.replace(std::move(sender));
  ApiClient api = state.api;
  SharedDbSlot db = state.db;

  emit_sync_status(*app, SyncStatus{SyncStatusKind::Idle, engine::load_sync_status(*db)});

  auto data_root = calyra_core::paths::project_data_dir(store_name());
  if (!data_root) {
    print_error("[sync] data root unresolved, sync loop not started: ", data_root.error().display());
    return;
  }
  BackgroundStart start{api, app, db, *data_root, receiver, state.runtime};
  state.tasks.start_sync_loop(start);
  state.tasks.start_offline_sweep(std::move(start));
}

void stop_sync_loop(AppState& state) { state.sync_stop.stop(); }

std::string sync_status_payload(const SyncStatus& status, std::optional<bool> applied) {
  calyra_core::json::Writer out;
  out.begin_object();
  out.member("status", engine::to_text(status.kind));
  out.member_or_null("warning", status.warning);
  if (applied) out.key("applied").boolean(*applied);
  out.end_object();
  return out.take();
}

void end_session(AppState& state) {
  stop_sync_loop(state);
  auto guard = engine::lock_db(*state.db);
  close_database(guard);
}

void emit_sync_status(AppHandle& app, SyncStatus status, std::optional<bool> applied) {
  if (status.kind == SyncStatusKind::SignedOut) sign_out_locally(app.state());
  app.emit(kSyncStatusEvent, sync_status_payload(status, applied));
}

CommandResult<void> sync_now(AppHandle& app) {
  AppState& state = app.state();
  // Like every local command: with no database there is nothing to sync,
  // and saying "idle" would pass an unreadable data folder off as all well.
  if (!state.db->lock().is_open()) {
    const std::string none(calyra_app_shared::local::kNoDatabaseOpen);
    emit_sync_status(app, SyncStatus{SyncStatusKind::Error, none});
    return std::unexpected(none);
  }
  const auto generation = state.db->generation();
  ApiClient api = state.api;
  SharedDbSlot db = state.db;

  // The push, then the pull whatever the push came to; each its own task.
  auto push_error = error_of(engine::spawn_sync_push(*state.runtime, api, db));
  auto pulled = state.tasks.pull(*state.runtime, api, db);

  // A sign-out (and maybe another user's sign-in) came in between: this
  // outcome is no one's to report or to act on.
  if (db->generation() != generation) return {};

  auto status = engine::sync_status_message(push_error, pulled.error, engine::load_sync_status(*db));
  const bool idle = status.kind == SyncStatusKind::Idle;
  std::string message = status.warning.value_or(std::string(kSyncFailed));
  // Without "changed" the window learns from the status whether to read
  // again: its own operations coming back hold nothing it has not shown.
  emit_sync_status(app, std::move(status), pulled.applied_from_others > 0);
  if (idle) return {};
  return std::unexpected(std::move(message));
}

void persist_rotated_tokens(std::string_view server, const api::AuthTokens& tokens) {
  auto saved = api::save_auth_file_for(store_name(), server, tokens);
  if (!saved) print_error("[auth] failed to persist rotated tokens: ", saved.error().display());
}

void install_token_persistence(const std::shared_ptr<AppHandle>& /*app*/, ApiClient& api) {
  // The callback needs nothing of the application but the store name and
  // the server, and holding no handle keeps the client (inside the state)
  // from owning it.
  api.set_token_rotation_callback(
      [server = api.base_url()](const api::AuthTokens& tokens) { persist_rotated_tokens(server, tokens); });
}

}  // namespace app_lib::commands
