#include <gtest/gtest.h>

#include "calyra_core/db.h"
#include "calyra_core/uuid.h"
#include "support/temp_db.h"

using namespace calyra_core;
using calyra_core::testing::TempDb;

TEST(Schema, FreshDatabaseIsAtLatestVersionWithOnlyTheInbox) {
  TempDb db;
  auto& c = db.conn();
  EXPECT_EQ(db::latest_version(), 34);
  EXPECT_EQ(c.query_row<int>("PRAGMA user_version").value(), 34);
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM lists").value(), 1);
  auto inbox = c.query_one("SELECT id, name, position, kind, uuid, updated_at FROM lists", {}, [](const sql::Row& r) {
    return std::tuple(r.get<int>(0), r.get<std::string>(1), r.get<int>(2), r.get<std::string>(3),
                      r.get<std::string>(4), r.get<std::optional<std::string>>(5));
  });
  ASSERT_TRUE(inbox) << inbox.error().display();
  auto [id, name, position, kind, uuid, updated_at] = *inbox;
  EXPECT_EQ(id, 1);
  EXPECT_EQ(name, "Inbox");
  EXPECT_EQ(position, 1000);
  EXPECT_EQ(kind, "list");
  EXPECT_TRUE(is_canonical_uuid(uuid)) << uuid;
  EXPECT_EQ(updated_at, std::nullopt);
}
