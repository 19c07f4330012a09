/*
 * Implements the application handle that command bodies use, on top of the GTK window. Dialogs
 * block the calling thread until `done` delivers the answer: each goes through wait_on_main_loop,
 * which shows it on the main loop's thread. Events and the close for a restart are posted to the
 * window's queue instead and do not wait. Opening links and paths and looking up folders are plain
 * forwards.
 */
#include "app_lib/gtk/gtk_app_handle.h"

#include <cstdlib>
#include <future>

#include <unistd.h>

#include "app_lib/gtk/system_services.h"
#include "app_lib/shell/shell_folders.h"

namespace app_lib::gtk {
namespace {

// Runs `show(done)` on the main loop and waits for `done`'s value.
template <typename T>
T wait_on_main_loop(MainWindow& window, std::function<void(std::function<void(T)>)> show) {
  // The loop's own thread must not block on a future, since the dialog needs that loop to run; it
  // spins a nested loop instead, which keeps serving other sources meanwhile.
  if (g_main_context_is_owner(g_main_context_default())) {
    std::optional<T> result;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    show([&](T value) {
      result = std::move(value);
      g_main_loop_quit(loop);
    });
    // If `show` answers before returning, the quit has already happened and running the loop now
    // would never end.
    if (!result) g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return std::move(*result);
  }
  // std::function needs copyable captures and a promise is move-only, so it is shared.
  auto promise = std::make_shared<std::promise<T>>();
  auto answer = promise->get_future();
  window.post([show, promise] { show([promise](T value) { promise->set_value(std::move(value)); }); });
  return answer.get();
}

}  // namespace

GtkAppHandle::GtkAppHandle(MainWindow& window, commands::AppState* state) : window_(window), state_(state) {}

void GtkAppHandle::emit(std::string_view event, std::string_view payload_json) { window_.emit(event, payload_json); }

commands::AppState& GtkAppHandle::state() {
  if (!state_) std::abort();  // a command body ran without the application state
  return *state_;
}

std::expected<void, std::string> GtkAppHandle::open_with_system(std::string_view url) { return open_uri(url); }

std::expected<void, std::string> GtkAppHandle::open_path(const std::filesystem::path& path) {
  // The qualifier is needed: inside this member, plain open_path would find the member itself.
  return gtk::open_path(path);
}

std::expected<void, std::string> GtkAppHandle::reveal_in_folder(const std::filesystem::path& path) {
  return reveal_path(path);
}

std::optional<commands::FileChoice> GtkAppHandle::save_dialog(const commands::SaveDialog& dialog) {
  using Choice = std::optional<commands::FileChoice>;
  return wait_on_main_loop<Choice>(window_, [this, dialog](std::function<void(Choice)> done) {
    show_save_dialog(window_.window(), dialog, std::move(done));
  });
}

std::optional<commands::FileChoice> GtkAppHandle::pick_dialog(const commands::PickDialog& dialog) {
  using Choice = std::optional<commands::FileChoice>;
  return wait_on_main_loop<Choice>(window_, [this, dialog](std::function<void(Choice)> done) {
    show_pick_dialog(window_.window(), dialog, std::move(done));
  });
}

bool GtkAppHandle::message_box(std::string_view title, std::string_view message, commands::MessageKind kind) {
  return wait_on_main_loop<bool>(
      window_, [this, title = std::string(title), message = std::string(message), kind](std::function<void(bool)> done) {
        show_message_box(window_.window(), title, message, kind, GTK_BUTTONS_OK_CANCEL, std::move(done));
      });
}

void GtkAppHandle::request_restart() {
  // Set before the close is posted, so it already holds when that close runs.
  restart_requested_ = true;
  window_.post([this] { window_.close(); });
}

std::optional<std::filesystem::path> GtkAppHandle::app_data_dir() { return shell::shell_data_dir(); }

std::optional<std::filesystem::path> GtkAppHandle::app_config_dir() { return shell::shell_config_dir(); }

std::optional<std::filesystem::path> GtkAppHandle::resource_dir() { return shell::shell_resource_dir(); }

// execv returns only on failure; on success the new program replaces this process.
void restart_process(const std::filesystem::path& program, char** argv) { ::execv(program.c_str(), argv); }

}  // namespace app_lib::gtk
