#include "app_lib/shell/app_config.h"

#include "app_lib/shell/ipc_bridge.h"

namespace app_lib::shell {

SemanticVersion app_version() { return {1, 0, 10}; }

InterfaceSource interface_source(bool dev_server) {
  if (dev_server) return {origin_of(kDevServerUrl), std::string(kDevServerUrl)};
  return {std::string(kAppOrigin), std::string(kAppOrigin) + "/"};
}

InterfaceSource built_interface_source() {
#ifdef QIRO_DEV_FRONTEND
  return interface_source(true);
#else
  return interface_source(false);
#endif
}

WindowConfig main_window() {
  WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.title = std::string(kProductName);
  // The page handles dropped files itself through the browser's own events.
  window.drag_drop_enabled = false;
  return window;
}

UpdaterSettings UpdaterSettings::builtin() {
  // A placeholder key whose private half no one holds: until a release build
  // puts its own key here, no downloaded installer verifies.
  return {
      .endpoints = {"https://api.qiro.example/releases/latest.json",
                    "https://releases.qiro.example/releases/latest.json"},
      .pubkey = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNjgwRkQyQjlFM0E3QzQ1MQpSV1JSeEtm"
                "anVkSVBhQzJXUmQyOXZvNGRoRThNaFYxQ1llQVByOGZNL05Cb2FwR2NDcDdQSkxyYwo=",
  };
}

}  // namespace app_lib::shell
