// The copy of the bundled browser extension (an unpacked Chrome extension:
// a folder holding "manifest.json" and "background.js") in the data
// directory's "extension/chrome", where the user loads it into Chrome.
//
//   install_unpacked_extension  always replaces the copy; the command that
//                               shows the folder calls it first
//   refresh_unpacked_extension  at start-up (when the store does not update
//                               the program): updates an existing copy
//                               whose manifest version differs
//
// The two are serialised by one lock, so an install and the start-up
// refresh never interleave their removal and copying. Nothing here touches
// the database or the network. A replaced copy is removed completely first:
// files the user added to it do not survive.
//
// Diagnostic log records of the refresh (target "app_lib::commands"):
//   warning      "extension dir unavailable: <text>"
//   information  "refreshed unpacked Chrome extension to <version>"
//   warning      "failed to refresh unpacked Chrome extension: <text>"
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/frame.h"

namespace app_lib::commands {

inline constexpr std::string_view kExtensionNotBundled = "bundled extension folder not found in app resources";

// The deepest level below the resource folder that is still searched.
inline constexpr int kExtensionSearchDepth = 5;

// The first folder holding "manifest.json" and then "background.js" as
// regular files, searched depth first from the application's resource
// folder (itself first; of a folder's subfolders the one listed last first)
// down to kExtensionSearchDepth levels. Every failure counts as not found.
std::optional<std::filesystem::path> find_extension_source(AppHandle& app);

// "extension/chrome" of the data directory; "extension" is created, the
// copy folder is not. The error is the path error's display text.
CommandResult<std::filesystem::path> extension_target_dir();

// The string "version" at the top of the folder's "manifest.json"; nothing
// when it cannot be read, is no JSON or has no such string.
std::optional<std::string> extension_manifest_version(const std::filesystem::path& folder);

// Removes whatever is at `target`, then copies the tree of `source` into
// it. The error is the display text of the first failure; a copy that
// fails part way leaves what it copied.
CommandResult<void> copy_dir_replacing(const std::filesystem::path& source, const std::filesystem::path& target);

// Replaces the copy with the bundled folder and answers the copy's path, or
// kExtensionNotBundled, or the text of the failing step.
CommandResult<std::filesystem::path> install_unpacked_extension(AppHandle& app);

// Refreshes an existing copy when the bundled manifest has a version and
// the copy's differs or is missing. Never fails: problems go to the log.
void refresh_unpacked_extension(AppHandle& app);

}  // namespace app_lib::commands
