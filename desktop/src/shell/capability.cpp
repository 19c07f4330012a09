/*
 * Decides whether a call from a page may run, and whether a URL may be handed to the system to
 * open. check_call sorts a command by its prefix and two compile-time tables, then compares the
 * caller with the one window and origin that hold the grant. It gives an empty success or the
 * error text for the caller, and that text separates a refused command from an unknown one.
 * check_open_url matches the URL against a short list of patterns. Nothing here changes at run
 * time, so the answers depend on the arguments alone.
 */
#include "app_lib/shell/capability.h"

#include <algorithm>
#include <array>

#include "app_lib/shell/app_config.h"

namespace app_lib::shell {
namespace {

// Commands without this prefix are not looked up in the tables; for them the caller's identity
// alone decides.
constexpr std::string_view kPluginPrefix = "plugin:";
// Compared exactly with the caller's window label, so another window has no grant even when it
// shows the same origin.
constexpr std::string_view kGrantedWindow = "main";

// Sorted byte-wise, so a lookup is a binary search. The first table is the
// window's grant (the default sets of the core modules, notification, opener
// and os, and the dialog's message permission); the second holds the plugin
// commands that exist but are not granted, so that calling one reads as a
// refusal rather than as an unknown command.
constexpr std::array<std::string_view, 118> kAllowed = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|shell_version",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:dialog|message",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:os|arch",
    "plugin:os|exe_extension",
    "plugin:os|family",
    "plugin:os|locale",
    "plugin:os|os_type",
    "plugin:os|platform",
    "plugin:os|version",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
};

// Byte order places "-" and "_" before "|", which is why the "window-state|" entries come ahead of
// the "window|" ones. The array size has to follow the number of entries: too many do not compile,
// and too few leave empty strings at the end, which breaks the sort check below.
constexpr std::array<std::string_view, 85> kProvidedNotGranted = {
    "plugin:app|app_hide",
    "plugin:app|app_show",
    "plugin:app|default_window_icon",
    "plugin:app|exit",
    "plugin:app|fetch_data_store_identifiers",
    "plugin:app|remove_data_store",
    "plugin:app|set_app_theme",
    "plugin:app|set_dock_visibility",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:log|log",
    "plugin:opener|open_path",
    "plugin:os|hostname",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:webview|clear_all_browsing_data",
    "plugin:webview|create_webview",
    "plugin:webview|create_webview_window",
    "plugin:webview|print",
    "plugin:webview|reparent",
    "plugin:webview|set_webview_auto_resize",
    "plugin:webview|set_webview_background_color",
    "plugin:webview|set_webview_focus",
    "plugin:webview|set_webview_position",
    "plugin:webview|set_webview_size",
    "plugin:webview|set_webview_zoom",
    "plugin:webview|webview_close",
    "plugin:webview|webview_hide",
    "plugin:webview|webview_show",
    "plugin:window-state|filename",
    "plugin:window-state|restore_state",
    "plugin:window-state|save_window_state",
    "plugin:window|center",
    "plugin:window|close",
    "plugin:window|create",
    "plugin:window|destroy",
    "plugin:window|hide",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|request_user_attention",
    "plugin:window|set_always_on_bottom",
    "plugin:window|set_always_on_top",
    "plugin:window|set_background_color",
    "plugin:window|set_badge_count",
    "plugin:window|set_badge_label",
    "plugin:window|set_closable",
    "plugin:window|set_content_protected",
    "plugin:window|set_cursor_grab",
    "plugin:window|set_cursor_icon",
    "plugin:window|set_cursor_position",
    "plugin:window|set_cursor_visible",
    "plugin:window|set_decorations",
    "plugin:window|set_effects",
    "plugin:window|set_enabled",
    "plugin:window|set_focus",
    "plugin:window|set_focusable",
    "plugin:window|set_fullscreen",
    "plugin:window|set_icon",
    "plugin:window|set_ignore_cursor_events",
    "plugin:window|set_max_size",
    "plugin:window|set_maximizable",
    "plugin:window|set_min_size",
    "plugin:window|set_minimizable",
    "plugin:window|set_overlay_icon",
    "plugin:window|set_position",
    "plugin:window|set_progress_bar",
    "plugin:window|set_resizable",
    "plugin:window|set_shadow",
    "plugin:window|set_simple_fullscreen",
    "plugin:window|set_size",
    "plugin:window|set_size_constraints",
    "plugin:window|set_size_increments",
    "plugin:window|set_skip_taskbar",
    "plugin:window|set_theme",
    "plugin:window|set_title",
    "plugin:window|set_title_bar_style",
    "plugin:window|set_visible_on_all_workspaces",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|start_resize_dragging",
    "plugin:window|toggle_maximize",
    "plugin:window|unmaximize",
    "plugin:window|unminimize",
};

constexpr std::array<std::string_view, 4> kOpenerUrlScope = {"mailto:*", "tel:*", "http://*",
                                                             "https://*"};

// `sorted` must be in ascending byte order, or the binary search can miss an entry that is there.
bool contains(std::span<const std::string_view> sorted, std::string_view key) {
  return std::ranges::binary_search(sorted, key);
}

// The one wording for a refusal, used both for a caller without the grant and for a command that
// is not granted to anyone.
std::string not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

// Both conditions are needed: if the main window shows a page from another origin, that page loses
// the grant although the label still fits. Origins are compared as plain text, so they must be
// written in the same form.
bool is_granted_caller(const Caller& caller) {
  return caller.window_label == kGrantedWindow && caller.origin == caller.app_origin;
}

// Glob match where "*" stands for any run of characters, "/" included.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // `star` remembers the latest "*" and `resume` the place in the text where its run currently
  // ends. Earlier stars need no memory, since the latest one can absorb whatever they would have.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing: matching goes on with the next pattern character at the
      // same place in the text.
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more character and the rest of the pattern is
      // tried again. With "a*c" and "abcc", the star grows over "b" and then over the first "c",
      // until the last "c" meets the end of the pattern.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up, and stars left over may stand for nothing, so "tel:" alone matches
  // "tel:*". Any other pattern character left means no match.
  return p == pattern.size();
}

// An entry added out of order stops the build here, before it can turn into a lookup that fails at
// run time.
static_assert(std::ranges::is_sorted(kAllowed));
static_assert(std::ranges::is_sorted(kProvidedNotGranted));

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole run and keeps
// its sorted order.
std::span<const std::string_view> allowed_plugin_commands() { return kAllowed; }

// Kept apart from not_allowed so that a mistyped or unsupported command reads differently from a
// refused one.
std::string command_not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

// Success means that the call may go ahead; it does not show that a command without the plugin
// prefix exists, as no table here lists those.
std::expected<void, std::string> check_call(std::string_view command, const Caller& caller) {
  if (!command.starts_with(kPluginPrefix)) {
    if (is_granted_caller(caller)) return {};
    return std::unexpected(not_allowed(command));
  }
  // The granted table is consulted first, and being in it is not enough: "plugin:app|version" from
  // another window or origin is still refused.
  if (contains(kAllowed, command)) {
    if (is_granted_caller(caller)) return {};
    return std::unexpected(not_allowed(command));
  }
  // The caller plays no part from here on. Even the granted window gets "not allowed" for
  // "plugin:dialog|open", and "not found" for a name in neither table. Granting a command
  // therefore means moving its entry into kAllowed, keeping the order and adjusting both sizes.
  if (contains(kProvidedNotGranted, command)) return std::unexpected(not_allowed(command));
  return std::unexpected(command_not_found(command));
}

std::expected<void, std::string> check_open_url(std::string_view url) {
  for (std::string_view pattern : kOpenerUrlScope)
    if (glob_matches(pattern, url)) return {};
  return std::unexpected("Not allowed to open url " + std::string(url));
}

}  // namespace app_lib::shell
