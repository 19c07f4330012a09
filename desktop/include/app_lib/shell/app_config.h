// The application's fixed configuration: its identity, its one window, the
// origin its pages live at and the updater's feed and key.
//
// Everything here is compiled in and never read from a file; no user setting
// changes it. The updater's endpoints and key are placeholders of this build
// and are kept as a settings value (`UpdaterSettings`) so that a release build
// or a test replaces them without touching the code that reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app_lib::shell {

// Reverse-domain identifier; names the shell's per-user folders under
// $XDG_DATA_HOME (panic.log, web data) and $XDG_CONFIG_HOME (window state).
inline constexpr std::string_view kAppIdentifier = "dev.qiro.desktop";
inline constexpr std::string_view kProductName = "Qirō";  // UTF-8, 5 bytes
inline constexpr std::string_view kVersion = "1.0.10";

// The origin every page of the embedded interface is served from. It never
// changes between versions: the interface's local storage lives there.
inline constexpr std::string_view kAppOrigin = "qiro://localhost";
inline constexpr std::string_view kAppScheme = "qiro";
// What a development build loads instead of the embedded assets.
inline constexpr std::string_view kDevServerUrl = "http://localhost:5173/";

// Where the window's interface comes from: the origin whose pages get the
// call channel and may call, and the page the window opens first.
struct InterfaceSource {
  std::string origin;
  std::string start_url;
  friend bool operator==(const InterfaceSource&, const InterfaceSource&) = default;
};

// The embedded assets at `kAppOrigin`'s root, or with `dev_server` the
// development server's page and origin ("http://localhost:5173"). Calls go to
// the application's scheme either way.
InterfaceSource interface_source(bool dev_server);

// This build's choice: the development server only in a build configured
// with QIRO_DEV_FRONTEND (never a test build).
InterfaceSource built_interface_source();

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// `kVersion` as numbers (1, 0, 10).
SemanticVersion app_version();

// One window of the configuration. Optional settings that are absent keep
// the web view's or the window system's own choice.
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;  // a page of the embedded assets, opened at the origin's root "/"
  std::string title;
  double width = 800.0;   // logical pixels
  double height = 600.0;
  bool drag_drop_enabled = true;

  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true, focusable = true, shadow = true;
  bool fullscreen = false, maximized = false, transparent = false, center = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  bool incognito = false, zoom_hotkeys_enabled = false, browser_extensions_enabled = false;
  bool javascript_disabled = false, use_https_scheme = false;

  std::optional<double> x, y, min_width, min_height, max_width, max_height;
};

// The one window, "main": 800 × 600, titled with the product name, loading
// "index.html", with native drag and drop left to the page.
WindowConfig main_window();

// Where updates come from and the key their installers must be signed with.
struct UpdaterSettings {
  // Release feeds, asked in this order.
  std::vector<std::string> endpoints;
  // Standard base64 of a minisign public-key file (comment line, key line).
  std::string pubkey;

  // The values of this build: the product server's host first, then a
  // second release host, both with "/releases/latest.json".
  static UpdaterSettings builtin();
};

// The window's icon: the interface's own, one of the embedded assets.
inline constexpr std::string_view kWindowIconAsset = "/icon-192.png";

}  // namespace app_lib::shell
