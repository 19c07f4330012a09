/*
 * Pins the values the desktop shell starts with: identity and version, the main window's shape,
 * the place the interface is loaded from, and the updater's feeds and key. Each test reads one
 * group and compares it with literals, so a deliberate change to a setting has to be made here as
 * well.
 */
#include "app_lib/shell/app_config.h"

#include <gtest/gtest.h>

namespace app_lib::shell {
namespace {

TEST(AppConfig, IdentityAndMainWindow) {
  EXPECT_EQ(kAppIdentifier, "dev.qiro.desktop");
  // size() counts bytes, not letters: in UTF-8 a spelling like the window title's has three
  // one-byte letters and a two-byte ō, 3 + 2 = 5.
  EXPECT_EQ(kProductName.size(), 5u);
  EXPECT_EQ(app_version(), (SemanticVersion{1, 0, 10}));

  auto window = main_window();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Qirō");
  EXPECT_EQ(window.width, 800.0);
  EXPECT_EQ(window.height, 600.0);
  EXPECT_FALSE(window.drag_drop_enabled);
  EXPECT_TRUE(window.resizable && window.decorations && window.shadow && window.visible);
  EXPECT_FALSE(window.maximized || window.center || window.fullscreen || window.use_https_scheme);
  EXPECT_FALSE(window.x || window.y || window.min_width || window.max_height);
}

TEST(AppConfig, InterfaceSourceIsTheEmbeddedAssetsOrTheDevelopmentServer) {
  EXPECT_EQ(interface_source(false), (InterfaceSource{"qiro://localhost", "qiro://localhost/"}));
  EXPECT_EQ(interface_source(true), (InterfaceSource{"http://localhost:5173", "http://localhost:5173/"}));
  EXPECT_EQ(built_interface_source(), interface_source(false)) << "a test build serves the embedded assets";
}

TEST(AppConfig, UpdaterSettingsAreTwoFeedsAndAMinisignKey) {
  auto updater = UpdaterSettings::builtin();
  // Fatal, because endpoints[0] and endpoints[1] are indexed after the loop and a shorter list
  // would be read out of bounds.
  ASSERT_EQ(updater.endpoints.size(), 2u);
  for (const auto& endpoint : updater.endpoints) {
    EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("/releases/latest.json")) << endpoint;
  }
  EXPECT_NE(updater.endpoints[0], updater.endpoints[1]);
  EXPECT_EQ(updater.pubkey.size(), 152u);
  // "untrusted comment: " in standard base64.
  EXPECT_TRUE(updater.pubkey.starts_with("dW50cnVzdGVkIGNvbW1lbnQ6"));
}

}  // namespace
}  // namespace app_lib::shell
