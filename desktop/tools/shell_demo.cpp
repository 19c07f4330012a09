// The shell's window with a stand-in dispatcher, for trying the window by
// hand before the command surface is wired in:
//   ping          → "pong"
//   echo          → its JSON argument, or {"bytes": n, "headers": {…}} for a
//                   raw body
//   emit_later    → null; a worker thread then sends the event "tick" with
//                   the payload {"n": 0…4}
// Everything else is not found. The window keeps its web data and state in
// the shell's usual folders. A test build takes --test-control=<socket>.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_lib/gtk/main_window.h"
#include "app_lib/shell/shell_folders.h"
#ifdef QIRO_TEST_CONTROL
#include "app_lib/gtk/test_control.h"
#endif

namespace {

using app_lib::shell::IpcCall;

bool stand_in_dispatcher(app_lib::gtk::MainWindow& window, IpcCall call) {
  if (call.command == "ping") {
    call.reply.resolve("\"pong\"");
  } else if (call.command == "echo") {
    if (auto* json = std::get_if<std::string>(&call.payload)) {
      call.reply.resolve(*json);
    } else {
      const auto& raw = std::get<app_lib::shell::RawPayload>(call.payload);
      nlohmann::json headers = nlohmann::json::object();
      for (const auto& [name, value] : raw.headers) headers[name] = value;
      call.reply.resolve(nlohmann::json{{"bytes", raw.body.size()}, {"headers", headers}}.dump());
    }
  } else if (call.command == "emit_later") {
    std::thread([&window] {
      for (int n = 0; n < 5; ++n) window.emit("tick", fmt::format("{{\"n\":{}}}", n));
    }).detach();
    call.reply.resolve("null");
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  app_lib::gtk::WindowOptions options;
  options.web_data_dir = app_lib::shell::web_data_dir();
  options.config_dir = app_lib::shell::shell_config_dir();
  app_lib::gtk::MainWindow* self = nullptr;
  app_lib::gtk::MainWindow window(std::move(options),
                                  [&self](IpcCall call) { return stand_in_dispatcher(*self, std::move(call)); });
  self = &window;
  window.on_closed([] { gtk_main_quit(); });
  window.open();
#ifdef QIRO_TEST_CONTROL
  auto control = app_lib::gtk::test_control_from_arguments(window, argc, argv);
  if (!control) {
    std::fprintf(stderr, "--test-control: %s\n", control.error().c_str());
    return 2;
  }
#endif
  gtk_main();
  return 0;
}
