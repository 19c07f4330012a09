// The shell's own per-user folders, named after the application identifier:
//   app data    ${XDG_DATA_HOME:-~/.local/share}/dev.qiro.desktop
//               (panic.log; the web view's data in "webview")
//   app config  ${XDG_CONFIG_HOME:-~/.config}/dev.qiro.desktop
//               (".window-state.json")
//   resources   the bundled resources: "<exe dir>/../share/qiro" when it
//               exists, else "<exe dir>/resources" when that exists.
// A relative XDG value is ignored, as the XDG rules say. Nothing is created.
#pragma once

#include <filesystem>
#include <optional>

namespace app_lib::shell {

std::optional<std::filesystem::path> shell_data_dir();
std::optional<std::filesystem::path> shell_config_dir();
std::optional<std::filesystem::path> shell_resource_dir();

// Where the web view keeps local storage, IndexedDB and its caches.
std::optional<std::filesystem::path> web_data_dir();

// The web view's folders under `base` ("data", "cache" and the local
// storage inside "data"), made or narrowed to the owner alone (0700)
// whatever the umask, with `base` itself: the page's preferences and
// caches are the user's, as the databases are. Failures are left for the
// web view to meet.
void make_web_data_dirs(const std::filesystem::path& base);

}  // namespace app_lib::shell
