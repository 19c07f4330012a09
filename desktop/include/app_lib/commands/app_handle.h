// AppHandle: what the command layer needs of the desktop application shell.
//
// The shell (the web view's window) implements it; tests record what it is
// given. Only emit is needed here: the command surface and the shell add
// what else they use of the application.
#pragma once

#include <string_view>

namespace app_lib::commands {

class AppState;

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends the event with its payload (JSON text) to the web interface. A
  // failure to deliver is the shell's to ignore: emitting never fails.
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;

  // The one application state of the process.
  virtual AppState& state() = 0;
};

}  // namespace app_lib::commands
