// The panic log: every fatal internal error of the process appended to
// "panic.log" in the shell's app-data folder, so a windowed program without
// a terminal leaves a trace on disk.
//
//   install_panic_log_hook(app)  chains the log after the fatal-error hook
//                                installed before it (which runs first); no
//                                hook when the app-data folder is unknown.
//                                From then on the fatal-signal handlers
//                                (fatal_signals.h, installed separately at
//                                process start) append to the same file.
//   panic_log_entry(...)         one entry, as the log holds it:
//     "[<secs>] qiro v1.0.10 panic: panicked at <file>:<line>:<col>:\n<message>\n"
//     (without ":\n<message>" when the error has no message; secs 0 before
//     1970)
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "app_lib/commands/app_handle.h"

namespace app_lib::startup {

inline constexpr std::string_view kPanicLogName = "panic.log";

std::string panic_log_entry(std::chrono::system_clock::time_point now, std::optional<std::string_view> message,
                            std::string_view file, unsigned line, unsigned column);

// Installs the log at `folder`/panic.log. The app-handle form asks the
// shell for its app-data folder and installs nothing when there is none.
void install_panic_log_hook(const std::filesystem::path& folder);
void install_panic_log_hook(commands::AppHandle& app);

}  // namespace app_lib::startup
