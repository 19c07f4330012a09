#include "app_lib/startup/setup.h"

#include <cstdio>
#include <string>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/extension.h"
#include "app_lib/commands/session.h"
#include "app_lib/commands/store.h"
#include "app_lib/startup/panic_log.h"
#include "calyra_app_shared/api/token_file.h"
#include "calyra_app_shared/diagnostics.h"
#include "calyra_core/paths.h"

namespace app_lib::startup {

namespace diagnostics = calyra_app_shared::diagnostics;

SetupOutcome setup_app(const std::shared_ptr<commands::AppHandle>& app) {
  install_panic_log_hook(*app);
  const auto store = commands::store_name();

  if (auto moved = calyra_core::paths::migrate_legacy_data_dir(store); !moved) {
    diagnostics::write(diagnostics::Level::Warning, "app_lib",
                       "legacy data-dir migration failed: " + moved.error().display());
  }
  // What an earlier version or a wide umask left readable by other users.
  calyra_core::paths::narrow_data_dir(store);
  auto& state = app->state();
  // Copying the extension is file work that the first paint need not wait
  // for: it runs on the blocking pool (an install at the same time waits for
  // it on the copy's lock).
  if (!commands::is_packaged_app())
    (void)state.runtime->spawn_blocking([app] {
      commands::refresh_unpacked_extension(*app);
      return true;
    });

  commands::install_token_persistence(app, state.api);

  // A session made with another server is none of this run's.
  auto tokens = calyra_app_shared::api::load_auth_file_for(store, state.api.base_url());
  if (!tokens) return SetupOutcome::signed_out;
  const std::string user_id = tokens->user_id;
  state.api.set_tokens(std::move(tokens));

  if (auto opened = commands::open_database(state, user_id); !opened) {
    std::fputs(("[db] could not open the database at start-up: " + opened.error() + "\n").c_str(), stderr);
    return SetupOutcome::database_failed;
  }
  commands::start_sync_loop(app, state);
  return SetupOutcome::running;
}

}  // namespace app_lib::startup
