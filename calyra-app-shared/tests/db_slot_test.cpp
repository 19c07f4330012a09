// The database slot: the generation, the broken mark left by a crash while
// locked, lock_db's recovery line and the strict take.
#include <gtest/gtest.h>

#include <stdexcept>

#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_core/db.h"
#include "support/captured_log.h"

namespace calyra_app_shared::sync_engine {
namespace {

OpenDatabase memory_db(const std::string& user) {
  return OpenDatabase{calyra_core::db::init(calyra_core::sql::Connection::open_in_memory().value()).value(), user};
}

const char* const kRecovery = "[sync] db mutex was poisoned by an earlier panic — recovering the guard";

TEST(DbSlot, EveryReplaceOrEmptyChangesTheGeneration) {
  testing::CapturedLog log;
  auto slot = make_db_slot();
  std::uint64_t seen = 0;
  {
    auto guard = lock_db(*slot);
    EXPECT_FALSE(guard.is_open());
    EXPECT_EQ(guard.user_id(), std::nullopt);
    seen = guard.generation();
    guard.set_database(memory_db("user-1"));
    EXPECT_TRUE(guard.is_open());
    EXPECT_EQ(guard.user_id(), "user-1");
    EXPECT_NE(guard.generation(), seen);
    seen = guard.generation();
    EXPECT_TRUE(guard.is_open_at(seen));
    guard.set_database(memory_db("user-1"));  // the same user again is still another database
    EXPECT_FALSE(guard.is_open_at(seen));
    seen = guard.generation();
    const auto taken = guard.clear();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->user_id, "user-1");
    EXPECT_FALSE(guard.is_open_at(seen));
    EXPECT_FALSE(guard.is_open());
  }
  EXPECT_EQ(slot->generation(), seen + 1);
  // An empty slot is no error and writes nothing.
  EXPECT_TRUE(log.messages().empty());
  EXPECT_TRUE(lock_db_strict(*slot).has_value());
}

TEST(DbSlot, ACrashWhileLockedLeavesTheMarkForGood) {
  testing::CapturedLog log;
  auto slot = make_db_slot();
  lock_db(*slot).set_database(memory_db("user-1"));
  try {
    auto guard = lock_db(*slot);
    guard.conn()->execute("CREATE TABLE half_done (x)").value();
    throw std::runtime_error("crash mid-step");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(slot->is_poisoned());
  // A guard released normally afterwards, even inside a catch block, adds nothing.
  for (int i = 0; i < 2; ++i) {
    auto guard = lock_db(*slot);
    ASSERT_TRUE(guard.is_open());  // the content as the crash left it
    EXPECT_TRUE(guard.conn()->query_row<std::int64_t>("SELECT count(*) FROM half_done").has_value());
  }
  ASSERT_EQ(log.records().size(), 2u);
  for (const auto& record : log.records()) {
    EXPECT_EQ(record.message, kRecovery);
    EXPECT_EQ(record.level, diagnostics::Level::Warning);
    EXPECT_EQ(record.target, "calyra_app_shared::sync_engine");
  }
  // The strict take refuses, also once the slot is empty.
  lock_db(*slot).clear();
  const auto strict = lock_db_strict(*slot);
  ASSERT_FALSE(strict.has_value());
  EXPECT_EQ(strict.error(), "db lock poisoned");
}

TEST(DbSlot, AGuardTakenDuringUnwindingDoesNotMarkIt) {
  auto slot = make_db_slot();
  struct TakesOnUnwind {
    DbSlot& slot;
    ~TakesOnUnwind() { auto guard = slot.lock(); }
  };
  try {
    TakesOnUnwind cleanup{*slot};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(slot->is_poisoned());
}

TEST(LogSync, WritesNowhereWithoutASink) {
  EXPECT_FALSE(log_sync_enabled());
  log_sync("nobody hears this");
  testing::CapturedLog log;
  EXPECT_TRUE(log_sync_enabled());
  log_sync("heard");
  EXPECT_EQ(log.messages(), std::vector<std::string>{"[sync] heard"});
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
