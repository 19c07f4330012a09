// This device's id, kept in the signed-in user's database.
#pragma once

#include <string>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"

namespace app_lib::commands {

// The device id, made (a version 4 uuid) and stored on first use; "no
// database open" for an empty slot, or the database error's text.
CommandResult<std::string> local_device_id(AppState& state);

}  // namespace app_lib::commands
