// Test fixtures for schema upgrades: a database left at an older version by
// an older program, holding data, then opened by this one.
#pragma once

#include <string>
#include <string_view>

#include "calyra_core/db.h"

namespace calyra_core::testing {

// Applies the first `version` migrations to the file at `path` (as
// open_at_version does), runs `seed_sql` on it with foreign keys enforced,
// closes it, and opens it again with db::open, which migrates it to the
// latest version. A failing seed is a test failure and aborts.
CoreResult<sql::Connection> upgrade_from(const std::string& path, int version, std::string_view seed_sql);

}  // namespace calyra_core::testing
