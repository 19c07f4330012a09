// sync_now: one push and one pull, as a task.
#pragma once

#include "app_lib/commands/session.h"
#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kSessionRows[] = {
    async_row<&commands::sync_now>("sync_now"),
};

}  // namespace app_lib::surface
