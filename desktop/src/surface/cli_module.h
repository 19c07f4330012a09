// cli_module: the module the command line asks for; it reads neither the
// state nor a key.
#pragma once

#include "app_lib/commands/cli_module.h"
#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kCliModuleRows[] = {
    sync_row<&commands::cli_module>("cli_module"),
};

}  // namespace app_lib::surface
