#include "app_lib/shell/app_config.h"

namespace app_lib::shell {

SemanticVersion app_version() { return {1, 0, 10}; }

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
