#include "app_lib/shell/app_config.h"

#include "app_lib/shell/ipc_bridge.h"

namespace app_lib::shell {

namespace {

// The numbers of a "major.minor.patch" text of digits, read at compile time
// so that kVersion stays the one place the version is written.
constexpr SemanticVersion parse_version(std::string_view text) {
  unsigned parts[3] = {0, 0, 0};
  std::size_t part = 0;
  for (const char c : text) {
    if (c == '.') {
      ++part;
    } else {
      parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return {parts[0], parts[1], parts[2]};
}

constexpr SemanticVersion kParsedVersion = parse_version(kVersion);

}  // namespace

SemanticVersion app_version() { return kParsedVersion; }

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
