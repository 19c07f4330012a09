// Opening a user's database for the local commands.
#pragma once

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// A database that has never pulled and holds no local change gets its list
// from the server: the Inbox the migrations seed would be a second one.
// A cursor of 0 with nothing pending does not prove that, though: the sync
// epoch's reset sets the cursor back to 0 before its full pull, and a start
// before that pull lands finds exactly this. Such an Inbox holds the user's
// tasks, which the delete would cascade away, so one with anything under it
// stays; a fresh database's seeded Inbox is empty.
calyra_core::CoreResult<void> drop_seeded_inbox(const calyra_core::sql::Connection& conn);

}  // namespace calyra_app_shared::local
