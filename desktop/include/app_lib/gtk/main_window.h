// The window "main": a GTK window holding the web view that shows the
// interface from the application's scheme, and the shell's end of the call
// channel.
//
// The application's scheme ("qiro", registered secure and CORS-enabled)
// answers GET requests from the asset table and takes the page's command
// POSTs under "/ipc/". A call is accepted only from this window's web view
// and from the application's origin (a request's "Origin", or the target's
// own origin when the web view sends none, which it does only for
// same-origin requests); the top frame showing a page of that origin. Any
// other caller (a foreign page, a sandboxed frame whose origin is "null") is
// refused with "Command <name> not allowed by ACL" as the response to its
// request, and nothing runs. Accepted calls pass the capability check, the
// shell's own plugin commands are answered here, and everything else goes to
// the dispatcher. Each call's request is held open until its answer, which
// is then its response: the command's JSON as the body, which the page reads
// and parses itself, so a long answer is never a script for the page to run.
//
// The top frame never leaves the application's origin (a dropped file or a
// link does not replace the interface; links of other origins go to the
// system's handler through the opener's scope) and no second window opens.
//
// Main-thread object; `emit` and `post` may be called from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_lib/shell/app_config.h"
#include "app_lib/shell/asset_protocol.h"
#include "app_lib/shell/assets.h"
#include "app_lib/shell/ipc_call.h"

namespace app_lib::gtk {

struct WindowOptions {
  shell::WindowConfig config = shell::main_window();
  // The origin whose pages may call, and the page first loaded (its root
  // "/"): this build's interface source, the development server's in a
  // development build.
  std::string app_origin = shell::built_interface_source().origin;
  std::string start_url = shell::built_interface_source().start_url;
  const shell::AssetTable* assets = &shell::embedded_assets();
  // The origins whose pages the interface may frame (the server's, which
  // serves mail bodies); every other frame source is refused by the pages'
  // content security policy.
  std::vector<std::string> frame_sources;
  // Persistent web data (local storage, IndexedDB); nothing: kept in memory.
  std::optional<std::filesystem::path> web_data_dir;
  // Where ".window-state.json" lives; nothing: the state is not kept.
  std::optional<std::filesystem::path> config_dir;
  // The running application, for GNotification; nothing: the default one.
  GApplication* application = nullptr;
  // Receives one line per refused call ("[ipc] refused <command> from
  // <origin>: <reason>"); standard error by default.
  std::function<void(std::string_view line)> diagnose = shell::diagnose_to_stderr;
};

class MainWindow {
 public:
  MainWindow(WindowOptions options, shell::Dispatcher dispatcher);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Puts back the saved state, shows the window, starts loading the start
  // page and runs `setup` meanwhile (no request of the page is answered and
  // no call can arrive before it returns).
  void open(const std::function<void()>& setup = {});

  // Sends the event to the page's listeners of `event`; `payload_json` that
  // is not JSON is sent as null. Any thread; in order, never blocking.
  void emit(std::string_view event, std::string_view payload_json);

  // Runs `work` on the main loop, in posting order. Any thread.
  void post(std::function<void()> work);

  // Called on the main loop once the window has been closed (state saved).
  void on_closed(std::function<void()> closed);

  // Saves the window state and destroys the window, as the close button does.
  void close();

  GtkWindow* window() const;
  WebKitWebView* web_view() const;
  const WindowOptions& options() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace app_lib::gtk
