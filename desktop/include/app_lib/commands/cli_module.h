// cli_module: the module the command line asks the window to open first.
//
// "--module=<name>" names a candidate, and so does "--module" followed by a
// next argument (which is still examined in its own turn); a later candidate
// replaces an earlier one. The last candidate is answered only when it is
// exactly one of todo, notes, email, agenda, reading, history, calendar or
// projects; anything else, or no candidate, answers none. Arguments are
// compared as bytes, so one that is not UTF-8 simply never matches.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app_lib::commands {

// The answer for this argument list, the program's own path first (pure).
std::optional<std::string> cli_module_from(std::span<const std::string> args);

// The process's arguments as the kernel received them ("/proc/self/cmdline",
// before the toolkit removes its own); empty when it cannot be read.
std::vector<std::string> process_arguments();

// The command: cli_module_from(process_arguments()).
std::optional<std::string> cli_module();

}  // namespace app_lib::commands
