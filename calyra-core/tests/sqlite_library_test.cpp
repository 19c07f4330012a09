// Its own program: SQLite takes the setting only before its first use.
#include "calyra_core/sqlite_library.h"

#include <gtest/gtest.h>

#include "calyra_core/sqlite.h"

namespace {

using calyra_core::sql::Connection;

TEST(SqliteLibrary, KeepsNoMemoryStatisticsAndRefusesOnceInUse) {
  ASSERT_TRUE(calyra_core::sql::configure_sqlite_library());
  auto conn = Connection::open(":memory:");
  ASSERT_TRUE(conn.has_value());
  // The hex text of 5000 random bytes is 10000 characters long, so SQLite certainly holds memory
  // by now. A reading of 0 then means that nothing was counted.
  ASSERT_TRUE(conn->execute_batch("CREATE TABLE t (x TEXT); INSERT INTO t VALUES (hex(randomblob(5000)));"));
  sqlite3_int64 used = -1;
  sqlite3_int64 peak = -1;
  ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 0), SQLITE_OK);
  EXPECT_EQ(used, 0);
  // The connection is still open, so SQLite remains initialised here.
  EXPECT_FALSE(calyra_core::sql::configure_sqlite_library());
}

}  // namespace
