// Which commands the window's page may call: the access table of the window
// "main" and the opener's URL scope.
//
// The table is built once, is immutable and needs no lock. It decides; it
// runs nothing. Rejections carry the shell's texts:
//   "Command <key> not allowed by ACL"  the key exists but is not granted to
//                                       this caller (wrong window, foreign
//                                       origin, or simply not granted)
//   "Command <key> not found"           no plugin provides the key
//   "Not allowed to open url <url>"     `open_url` outside the opener scope
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "app_lib/shell/app_config.h"

namespace app_lib::shell {

// Who is calling: the label of the window whose web view sent the call, and
// the origin of the calling frame ("null" for a sandboxed frame).
struct Caller {
  std::string_view window_label;
  std::string_view origin;
  // The origin the window's own pages are served from: `kAppOrigin`, or the
  // development server's in a development build.
  std::string_view app_origin = kAppOrigin;
};

// The 118 "plugin:<module>|<command>" keys granted to window "main" for pages
// of the application's own origin, sorted.
std::span<const std::string_view> allowed_plugin_commands();

// Whether `command` may be called by `caller`. A command without the
// "plugin:" prefix is one of the program's own: the caller must be window
// "main" at the application's origin, since any other page or frame reaching
// the channel (a mail body, a saved page) must never reach account commands.
std::expected<void, std::string> check_call(std::string_view command, const Caller& caller);

// Whether the opener may open `url`: it must match one of "mailto:*",
// "tel:*", "http://*" or "https://*" ("*" matches any run of characters).
std::expected<void, std::string> check_open_url(std::string_view url);

// "Command <command> not found": the answer to a key that no plugin provides
// and, from the command surface, to a name that is none of the program's own.
std::string command_not_found(std::string_view command);

}  // namespace app_lib::shell
