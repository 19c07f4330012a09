// The shell's own plugin commands ("plugin:<module>|<command>"), answered in
// the shell before anything reaches the dispatcher. Only calls that passed
// the capability check come here. Main thread.
//
//   event         listen, unlisten, emit, emit_to
//   dialog        message: a GtkMessageDialog, true for OK (or Yes)
//   notification  the permission is granted to the application's origin;
//                 notify/show send a GNotification through the window's (or
//                 the default) GApplication; without one nothing is shown
//   opener        open_url inside its URL scope, reveal_item_in_dir
//   os            platform "linux" and the rest of the system information
//   app, window, webview  the read-only facts of the one window
// The granted image, menu, path, resources and tray commands have nothing
// to act on in this shell and answer "Command <key> is not available on
// Linux".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "app_lib/shell/ipc_call.h"

namespace app_lib::gtk {

class PluginHost {
 public:
  virtual ~PluginHost() = default;
  // Registers page handler `handler` for `event`; the listener's number.
  virtual std::uint64_t listen(std::string event, std::uint64_t handler) = 0;
  virtual void unlisten(std::uint64_t event_id) = 0;
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;
  virtual GtkWindow* window() = 0;
  virtual GApplication* application() = 0;
};

// Answers `command` (a "plugin:" key) with the JSON arguments `payload_json`.
void answer_plugin_command(PluginHost& host, std::string_view command, std::string_view payload_json,
                           const shell::IpcReply& reply);

}  // namespace app_lib::gtk
