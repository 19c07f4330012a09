// The application handle of the GTK shell: what the command bodies reach
// of the window and the desktop.
//
// Every call may come from any thread. Events go through the window's
// ordered queue. The dialogs and the message box are shown on the main loop
// while the calling thread waits for the answer; called on the main thread
// itself, they wait in a nested loop instead, so nothing deadlocks. A
// restart closes the window (the loop ends) and `restart_requested` tells
// the start-up to start the program again.
#pragma once

#include <atomic>
#include <filesystem>

#include "app_lib/commands/app_handle.h"
#include "app_lib/gtk/main_window.h"

namespace app_lib::gtk {

class GtkAppHandle : public commands::AppHandle {
 public:
  // `state` may be null only where no command body runs (the shell's tests).
  GtkAppHandle(MainWindow& window, commands::AppState* state);

  void emit(std::string_view event, std::string_view payload_json) override;
  commands::AppState& state() override;
  std::expected<void, std::string> open_with_system(std::string_view url) override;
  std::expected<void, std::string> open_path(const std::filesystem::path& path) override;
  std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& path) override;
  std::optional<commands::FileChoice> save_dialog(const commands::SaveDialog& dialog) override;
  std::optional<commands::FileChoice> pick_dialog(const commands::PickDialog& dialog) override;
  bool message_box(std::string_view title, std::string_view message, commands::MessageKind kind) override;
  void request_restart() override;
  std::optional<std::filesystem::path> app_data_dir() override;
  std::optional<std::filesystem::path> app_config_dir() override;
  std::optional<std::filesystem::path> resource_dir() override;

  bool restart_requested() const { return restart_requested_.load(); }

 private:
  MainWindow& window_;
  commands::AppState* state_;
  std::atomic<bool> restart_requested_{false};
};

// Replaces the process with a run of `program` with the same arguments;
// returns only when that fails.
void restart_process(const std::filesystem::path& program, char** argv);

}  // namespace app_lib::gtk
