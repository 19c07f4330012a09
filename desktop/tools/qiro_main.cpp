// qiro: the desktop application. Builds the server client and the one
// application state, opens the window with the command surface behind it
// (its bodies on a worker thread of their own), runs the setup hook before
// the page loads, and serves the window until it closes. Closing stops the
// background tasks, relocks every vault and closes the database; calls
// still in flight are dropped.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/appimage.h"
#include "app_lib/commands/session.h"
#include "app_lib/commands/store.h"
#include "app_lib/gtk/gtk_app_handle.h"
#include "app_lib/gtk/main_window.h"
#include "app_lib/shell/app_config.h"
#include "app_lib/shell/ipc_bridge.h"
#include "app_lib/shell/shell_folders.h"
#include "app_lib/startup/context_thread.h"
#include "app_lib/startup/fatal_signals.h"
#include "app_lib/startup/setup.h"
#include "app_lib/surface/call.h"
#include "app_lib/surface/command_worker.h"
#include "calyra_core/sqlite_library.h"
#ifdef QIRO_TEST_CONTROL
#include <fstream>
#include <sstream>
#include <string_view>

#include "app_lib/gtk/test_control.h"
#include "devserver/client_config.h"
#endif

namespace {

using app_lib::shell::IpcCall;

// The shell's call as the command surface takes it. The page's JSON text is
// read by the command itself, once, and only when it has keys.
app_lib::surface::Call to_surface_call(IpcCall call, std::shared_ptr<app_lib::commands::AppHandle> app,
                                       app_lib::commands::AppState& state) {
  app_lib::surface::Payload payload;
  if (auto* text = std::get_if<std::string>(&call.payload)) {
    payload = app_lib::surface::JsonText{std::move(*text)};
  } else {
    auto& raw = std::get<app_lib::shell::RawPayload>(call.payload);
    payload = app_lib::surface::RawBody{std::move(raw.body), std::move(raw.headers)};
  }
  app_lib::surface::Reply reply([page = call.reply](bool ok, std::string json) {
    if (ok) {
      page.resolve(std::move(json));
    } else {
      page.reject_json(std::move(json));
    }
  });
  return app_lib::surface::Call{std::move(call.command), std::move(payload), std::move(reply), std::move(app),
                                &state};
}

// The application as the desktop knows it, under its identifier: the
// page's notifications are sent through it. The loop stays GTK's own; a
// failed registration only means no notifications are shown.
GApplication* registered_application() {
  GApplication* application =
      g_application_new(std::string(app_lib::shell::kAppIdentifier).c_str(), G_APPLICATION_NON_UNIQUE);
  GError* error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    std::fprintf(stderr, "qiro: notifications are off: %s\n", error != nullptr ? error->message : "unregistered");
    g_clear_error(&error);
    g_object_unref(application);
    return nullptr;
  }
  return application;
}

// The server client of the run: the one the environment names, or, in a
// test build started with --test-server-config=<client.json>, the stand-in
// server's HTTPS road as its client configuration describes it (pinned
// host, its root, its signing key), so the window runs the whole pinned
// road. No other build reads such a file: pins and keys are the program's.
std::expected<app_lib::commands::ApiClient, std::string> client_of_the_run([[maybe_unused]] int argc,
                                                                          [[maybe_unused]] char** argv) {
#ifdef QIRO_TEST_CONTROL
  constexpr std::string_view kOption = "--test-server-config=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(kOption)) continue;
    const std::string file(argument.substr(kOption.size()));
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("--test-server-config: cannot read " + file);
    std::stringstream text;
    text << in.rdbuf();
    auto config = devserver::parse_client_config(text.str());
    if (!config) return std::unexpected("--test-server-config: " + config.error().display());
    return app_lib::commands::ApiClient::with_base_url(config->base_url, config->server_config());
  }
#endif
  return app_lib::commands::ApiClient::from_environment();
}

}  // namespace

int main(int argc, char** argv) {
  app_lib::startup::install_fatal_handlers();
  // First, while nothing in the process has used SQLite yet.
  calyra_core::sql::configure_sqlite_library();
  gtk_init(&argc, &argv);

  auto api = client_of_the_run(argc, argv);
  if (!api) {
    std::fprintf(stderr, "qiro: %s\n", api.error().c_str());
    return 101;
  }
  auto runtime = std::make_shared<calyra_app_shared::runtime::Runtime>();
  // Never destroyed: tasks still running at exit may reach it, and the
  // process ends with _exit below.
  auto* state = new app_lib::commands::AppState(std::move(*api), runtime);
  const auto updates = app_lib::shell::UpdaterSettings::builtin();
  state->updater.config.endpoints = updates.endpoints;
  state->updater.config.pubkey = updates.pubkey;

  // The window's settings, folders and assets, gathered before it exists.
  auto options = app_lib::startup::build_on_context_thread([server = app_lib::shell::origin_of(state->api.base_url())] {
    app_lib::gtk::WindowOptions options;
    // The mail reader frames the server's pages of message bodies.
    options.frame_sources = {server};
    options.web_data_dir = app_lib::shell::web_data_dir();
    options.config_dir = app_lib::shell::shell_config_dir();
    options.application = registered_application();
    return options;
  });
  std::shared_ptr<app_lib::gtk::GtkAppHandle> handle;
  // The command bodies run on the worker, so the loop goes on serving the
  // page while one takes long; the answers come back through the loop.
  app_lib::surface::CommandWorker commands;
  auto* window = new app_lib::gtk::MainWindow(std::move(options), [&handle, &commands, state](IpcCall call) {
    return commands.submit(to_surface_call(std::move(call), handle, *state));
  });
  handle = std::make_shared<app_lib::gtk::GtkAppHandle>(*window, state);
  window->on_closed([] { gtk_main_quit(); });
  window->open([&handle] { (void)app_lib::startup::setup_app(handle); });

#ifdef QIRO_TEST_CONTROL
  auto control = app_lib::gtk::test_control_from_arguments(*window, argc, argv);
  if (!control) {
    std::fprintf(stderr, "--test-control: %s\n", control.error().c_str());
    return 2;
  }
#endif

  gtk_main();
  // The command running is let finish before the session ends; those still
  // queued are dropped with the window.
  commands.stop();
  app_lib::commands::end_session(*state);
  // After an update the restart runs the replaced AppImage, not the image
  // still mounted for this run.
  if (handle->restart_requested()) {
    const auto program = app_lib::commands::restart_program(app_lib::commands::system_package_probe().env);
    app_lib::gtk::restart_process(program, argv);
  }
  std::fflush(nullptr);
  _exit(0);
}
