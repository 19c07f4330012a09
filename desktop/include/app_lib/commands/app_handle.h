// AppHandle: what the command layer needs of the desktop application shell.
//
// The shell (the web view's window) implements it; tests fake it and record
// what it is given. Every call may come from any thread. The dialogs block
// until the user answers, so they are called from the runtime's blocking
// pool, never from a worker thread or the shell's own loop.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app_lib::commands {

class AppState;

// One filter of a file dialog: a label and the extensions it shows
// (without the dot).
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const DialogFilter&) const = default;
};

// A save-file dialog: the file name it proposes and its filters. Title and
// start folder are the system's defaults.
struct SaveDialog {
  std::string default_name;
  std::vector<DialogFilter> filters;
  bool operator==(const SaveDialog&) const = default;
};

// An open-one-file dialog.
struct PickDialog {
  std::vector<DialogFilter> filters;
  bool operator==(const PickDialog&) const = default;
};

// What a dialog chose: a local path, or the URL of a location that is not
// a local file (a portal can answer one). The caller decides whether a URL
// is good enough; most refuse it.
using FileChoice = std::variant<std::filesystem::path, std::string>;

// The kind of a message box; it picks the icon and the buttons.
enum class MessageKind { info, warning, error };

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends the event with its payload (JSON text) to the web interface. A
  // failure to deliver is the shell's to ignore: emitting never fails.
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;

  // The one application state of the process.
  virtual AppState& state() = 0;

  // Hands `url` to the system's default handler. The caller has already
  // checked it against the opener scope. The error is the system's text.
  virtual std::expected<void, std::string> open_with_system(std::string_view url) = 0;

  // Opens the file or folder at `path` with the system's default handler: a
  // folder in the file manager. The error is the system's text.
  virtual std::expected<void, std::string> open_path(const std::filesystem::path& path) = 0;

  // Shows `path` selected in the file manager (or opens its folder when the
  // file manager cannot select). The error is the system's text.
  virtual std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& path) = 0;

  // Blocking dialogs: the choice, or nothing when the user cancelled.
  virtual std::optional<FileChoice> save_dialog(const SaveDialog& dialog) = 0;
  virtual std::optional<FileChoice> pick_dialog(const PickDialog& dialog) = 0;

  // A blocking message box; true when the user confirmed (OK).
  virtual bool message_box(std::string_view title, std::string_view message, MessageKind kind) = 0;

  // Leaves the event loop and starts the program again with its arguments
  // (after an update). Returns at once; the restart happens on the loop.
  virtual void request_restart() = 0;

  // The shell's own folders: app data (panic.log, web data) and app config
  // (the window state); nothing when they cannot be resolved.
  virtual std::optional<std::filesystem::path> app_data_dir() = 0;
  virtual std::optional<std::filesystem::path> app_config_dir() = 0;

  // The folder of the application's bundled resources, nothing when none
  // exists.
  virtual std::optional<std::filesystem::path> resource_dir() = 0;
};

}  // namespace app_lib::commands
