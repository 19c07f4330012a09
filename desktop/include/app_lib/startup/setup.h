// The setup hook: what the start-up does once the window exists and before
// the page loads, on the main thread. It never fails the start; it ends in
// one of three states:
//
//   no stored session           signed out: no tokens, empty slot, no tasks
//   session, database fails     tokens installed, empty slot, no tasks,
//                               "[db] could not open the database at
//                               start-up: <error>" on standard error, and
//                               current_auth answering the failure with its
//                               reason and path, so the window shows it
//                               rather than an account that looks empty
//   session, database opens     tokens installed, the user's database in
//                               the slot, the sync loop and sweep running
//
// In order: the panic log, the legacy data directory's move, the extension
// copy's refresh (not for a store installation), the token persistence,
// then the stored session.
#pragma once

#include <memory>

#include "app_lib/commands/app_handle.h"

namespace app_lib::startup {

enum class SetupOutcome { signed_out, database_failed, running };

SetupOutcome setup_app(const std::shared_ptr<commands::AppHandle>& app);

}  // namespace app_lib::startup
