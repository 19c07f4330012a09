// The fatal-error hook: where an internal error that cannot be answered as
// a value goes (an exception escaping a command body). Start-up installs
// the hook that writes the panic log; until then, and in tests that
// install none, the description goes to standard error.
//
// The hook is process-wide and may be called from any thread at once.
#pragma once

#include <source_location>
#include <string_view>

namespace app_lib::surface {

using FatalHook = void (*)(std::string_view message, const std::source_location& where);

// Installs `hook` (null restores the default) and answers the one before.
FatalHook set_fatal_hook(FatalHook hook);

// Passes the error to the installed hook.
void report_fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace app_lib::surface
