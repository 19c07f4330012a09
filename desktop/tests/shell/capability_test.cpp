/*
 * Checks the two gates between the page and the system: check_call, which decides whether a caller
 * may run a command, and check_open_url, which decides whether a link may be opened. A caller is a
 * window label together with an origin, and both have to match the grant. Refusals are compared
 * word for word, so the tests also fix the error text a caller receives.
 */
#include "app_lib/shell/capability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace app_lib::shell {
namespace {

// The one caller these tests expect to be let through; the refused callers below differ from it in
// the label or in the origin.
const Caller kMain{"main", "qiro://localhost"};

struct CallCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the list and use only
  // letters, digits and underscores.
  const char* name;
  std::string_view command;
  Caller caller;
  std::string_view expected_error;  // empty: allowed
};

class CheckCall : public testing::TestWithParam<CallCase> {};

// One body serves both outcomes. The check for a missing result is fatal in the refusing branch,
// because reading the error of an allowed call would be invalid.
TEST_P(CheckCall, AnswersAsTheGrantSays) {
  const auto& c = GetParam();
  auto result = check_call(c.command, c.caller);
  if (c.expected_error.empty()) {
    EXPECT_TRUE(result.has_value()) << result.error();
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.expected_error);
  }
}

// The cases separate two refusals. A plugin command that exists but is not granted is "not allowed
// by ACL", while an unknown plugin or command is "not found". The application's own commands, such
// as check_update, need no plugin grant but are still tied to the caller: another window, another
// origin, the "null" origin of a sandboxed frame, or the same host with a port added are each
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCall,
    testing::Values(
        CallCase{"own_command", "check_update", kMain, ""},
        CallCase{"event_listen", "plugin:event|listen", kMain, ""},
        CallCase{"inner_size", "plugin:window|inner_size", kMain, ""},
        CallCase{"dialog_message", "plugin:dialog|message", kMain, ""},
        CallCase{"notification_granted", "plugin:notification|is_permission_granted", kMain, ""},
        CallCase{"updater_check", "plugin:updater|check", kMain,
                 "Command plugin:updater|check not allowed by ACL"},
        CallCase{"set_size", "plugin:window|set_size", kMain,
                 "Command plugin:window|set_size not allowed by ACL"},
        CallCase{"dialog_open", "plugin:dialog|open", kMain,
                 "Command plugin:dialog|open not allowed by ACL"},
        CallCase{"open_path", "plugin:opener|open_path", kMain,
                 "Command plugin:opener|open_path not allowed by ACL"},
        CallCase{"hostname", "plugin:os|hostname", kMain,
                 "Command plugin:os|hostname not allowed by ACL"},
        CallCase{"save_window_state", "plugin:window-state|save_window_state", kMain,
                 "Command plugin:window-state|save_window_state not allowed by ACL"},
        CallCase{"unknown_plugin_command", "plugin:event|nope", kMain,
                 "Command plugin:event|nope not found"},
        CallCase{"unknown_plugin", "plugin:nope|x", kMain, "Command plugin:nope|x not found"},
        CallCase{"second_window", "plugin:event|listen", Caller{"other", "qiro://localhost"},
                 "Command plugin:event|listen not allowed by ACL"},
        CallCase{"foreign_origin", "plugin:event|listen", Caller{"main", "https://evil.example"},
                 "Command plugin:event|listen not allowed by ACL"},
        CallCase{"own_from_foreign_origin", "delete_account", Caller{"main", "https://evil.example"},
                 "Command delete_account not allowed by ACL"},
        CallCase{"own_from_sandboxed_frame", "delete_account", Caller{"main", "null"},
                 "Command delete_account not allowed by ACL"},
        CallCase{"own_from_second_window", "delete_account", Caller{"other", "qiro://localhost"},
                 "Command delete_account not allowed by ACL"},
        CallCase{"origin_with_other_port", "list_tasks", Caller{"main", "qiro://localhost:1"},
                 "Command list_tasks not allowed by ACL"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixes the size of the grant, so that adding or removing a permission shows up as a failure here.
// The three groups counted below make up 28 + 22 + 16 = 66 of the 118 keys; the other 52 belong to
// other plugins and are covered only by the total.
TEST(Capability, GrantsExactly118DistinctPluginKeys) {
  auto keys = allowed_plugin_commands();
  EXPECT_EQ(keys.size(), 118u);
  // A set drops repeats, so the same count again proves that no key is listed twice and hides a
  // missing one.
  EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), 118u);
  std::size_t per_window = std::ranges::count_if(
      keys, [](std::string_view k) { return k.starts_with("plugin:window|"); });
  std::size_t per_menu = std::ranges::count_if(
      keys, [](std::string_view k) { return k.starts_with("plugin:menu|"); });
  std::size_t per_notification = std::ranges::count_if(
      keys, [](std::string_view k) { return k.starts_with("plugin:notification|"); });
  EXPECT_EQ(per_window, 28u);
  EXPECT_EQ(per_menu, 22u);
  EXPECT_EQ(per_notification, 16u);
  // Ties the list to the decision: a key that is listed but refused by check_call would be a grant
  // in name only.
  for (auto key : keys) EXPECT_TRUE(check_call(key, kMain).has_value()) << key;
}

TEST(Capability, UnknownCommandText) {
  EXPECT_EQ(command_not_found("nope"), "Command nope not found");
}

TEST(OpenerScope, AllowsMailTelAndWebLinksOnly) {
  for (std::string_view url : {"mailto:a@b.example", "tel:+4930123", "http://example.com/x?y",
                               "https://example.com/", "https://"})
    EXPECT_TRUE(check_open_url(url).has_value()) << url;
  for (std::string_view url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "HTTPS://x",
                               " https://x", "", "smb://host/share"}) {
    auto result = check_open_url(url);
    ASSERT_FALSE(result.has_value()) << url;
    // The refused URL is repeated unchanged in the message, so the empty one leaves the text
    // ending in a space.
    EXPECT_EQ(result.error(), "Not allowed to open url " + std::string(url));
  }
}

}  // namespace
}  // namespace app_lib::shell
