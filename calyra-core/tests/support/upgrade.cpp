/*
 * Builds an old database, seeds it and reopens it; only the setup aborts, while an error from the
 * final open goes back to the caller.
 */
#include "support/upgrade.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_db.h"

namespace calyra_core::testing {

CoreResult<sql::Connection> upgrade_from(const std::string& path, int version, std::string_view seed_sql) {
  {
    // Scoped to this block so it closes before the reopen.
    auto old = open_at_version(path, version);
    auto seeded = old.execute_batch("PRAGMA foreign_keys = ON");
    if (seeded) seeded = old.execute_batch(seed_sql);
    if (!seeded) {
      ADD_FAILURE() << "seed at version " << version << " failed: " << seeded.error().display();
      std::abort();
    }
  }
  return db::open(path);
}

}  // namespace calyra_core::testing
