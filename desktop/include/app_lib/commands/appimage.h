// The program's own AppImage: the one kind of installation on Linux that
// updates itself. Every other one (a store's Flatpak or Snap, a
// distribution package, a build run in place) gets its updates from its
// package manager.
//
// The AppImage runtime names the image it started from in $APPIMAGE. The
// image is replaced in one step: the new program goes to a temporary file
// beside it, is flushed to disk, gets the old file's mode and is renamed
// over it, so a failure at any point leaves the old image as it was.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app_lib::commands {

// Reads one environment variable (PackageProbe::env's shape).
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

// The image $APPIMAGE names, with its links resolved, when that is a regular
// file; nothing otherwise.
std::optional<std::filesystem::path> running_appimage(const EnvReader& env);

// Replaces the image at `appimage` by `bytes` as above. The error is the
// system's message; the old image is then untouched.
std::expected<void, std::string> replace_appimage(const std::filesystem::path& appimage, std::string_view bytes);

// What a restart runs: the running AppImage (the one just replaced), else
// the program's own executable.
std::filesystem::path restart_program(const EnvReader& env);

}  // namespace app_lib::commands
