/*
 * Tests the two frames that run a body on the open database, with_db and with_db_strict, and how
 * they turn results and errors into values or display text. An exception that leaves a body marks
 * the database slot as poisoned for good. From then on with_db recovers and logs a warning on each
 * use, while with_db_strict refuses. The device id and vault error text are checked as well.
 */
#include "app_lib/commands/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app_lib/commands/device.h"
#include "app_lib/commands/session.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/error.h"
#include "support/app_fixture.h"
#include "support/captured_log.h"

namespace app_lib::commands {
namespace {

using calyra_core::CoreError;
using calyra_core::sql::Connection;
namespace engine = calyra_app_shared::sync_engine;

class FrameTest : public testing::AppTest {
 protected:
  // A failed ASSERT in a helper leaves only the helper, so the calling test goes on after it.
  void open(const std::string& user = "user-1") { ASSERT_TRUE(open_database(state(), user)) << user; }

  // A body that crashes while holding the slot.
  void crash_inside(bool strict) {
    // The explicit int is needed because a lambda that only throws would be deduced as returning
    // void.
    auto crash = [](const Connection&) -> int { throw std::runtime_error("boom"); };
    if (strict) {
      EXPECT_THROW((void)with_db_strict(state(), crash), std::runtime_error);
    } else {
      EXPECT_THROW((void)with_db(state(), crash), std::runtime_error);
    }
  }
};

TEST_F(FrameTest, AnswersNoDatabaseOpenBeforeAnyOpen) {
  // Shows that neither frame calls the body while the slot is empty, rather than calling it and
  // dropping its result.
  bool ran = false;
  auto body = [&](const Connection&) {
    ran = true;
    return 1;
  };
  EXPECT_EQ(with_db(state(), body), std::unexpected(std::string("no database open")));
  EXPECT_EQ(with_db_strict(state(), body), std::unexpected(std::string("no database open")));
  EXPECT_EQ(local_device_id(state()), std::unexpected(std::string("no database open")));
  EXPECT_FALSE(ran);
}

TEST_F(FrameTest, AnswersTheValueOrTheOutermostDisplayText) {
  open();
  EXPECT_EQ(with_db(state(), [](const Connection& conn) { return conn.query_row<std::int64_t>("SELECT 41 + 1", {}); }),
            42);
  // A body may itself return a result type. Its error comes out as the frame's own error text, not
  // as a result nested in another.
  auto failed = with_db(state(), [](const Connection&) -> calyra_core::CoreResult<int> {
    return std::unexpected(CoreError::invalid_arg("move_task_into: would create a cycle"));
  });
  EXPECT_EQ(failed, std::unexpected(std::string("invalid argument: move_task_into: would create a cycle")));
  auto sql_error = with_db(state(), [](const Connection& conn) { return conn.execute("SELECT nothing FROM nowhere"); });
  ASSERT_FALSE(sql_error);
  EXPECT_TRUE(sql_error.error().starts_with("sqlite: ")) << sql_error.error();
  auto no_value = with_db(state(), [](const Connection&) {});
  EXPECT_TRUE(no_value.has_value());
}

TEST_F(FrameTest, CrashMarksTheSlotBrokenForGood) {
  open();
  // Starts after open(), so messages from opening don't count.
  calyra_app_shared::testing::CapturedLog log;
  crash_inside(/*strict=*/false);
  EXPECT_TRUE(state().db->is_poisoned());

  // The recovering frame goes on, with the warning every time.
  EXPECT_EQ(with_db(state(), [](const Connection&) { return 7; }), 7);
  EXPECT_EQ(with_db(state(), [](const Connection&) { return 8; }), 8);
  auto messages = log.messages();
  // Two recovered calls give two warnings; the crash itself logs none.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "[sync] db mutex was poisoned by an earlier panic — recovering the guard");
  EXPECT_TRUE(local_device_id(state()).has_value());

  // The strict frame refuses, also once the slot is empty.
  EXPECT_EQ(with_db_strict(state(), [](const Connection&) { return 1; }),
            std::unexpected(std::string("db lock poisoned")));
  {
    // Closing needs the slot's guard, and the block releases it before the frames below take the
    // slot again.
    auto guard = state().db->lock();
    close_database(guard);
  }
  EXPECT_EQ(with_db(state(), [](const Connection&) { return 1; }), std::unexpected(std::string("no database open")));
  // The slot is now both empty and poisoned. The strict frame reports the poisoning, the
  // recovering one the missing database.
  EXPECT_EQ(with_db_strict(state(), [](const Connection&) { return 1; }),
            std::unexpected(std::string("db lock poisoned")));
}

TEST_F(FrameTest, StrictCrashAlsoMarks) {
  open();
  crash_inside(/*strict=*/true);
  EXPECT_TRUE(state().db->is_poisoned());
}

TEST_F(FrameTest, VaultErrorText) {
  using calyra_app_shared::vaults::VaultError;
  // A wrong secret gives a fixed code word, while a core error keeps its own display text.
  EXPECT_EQ(vault_error_to_string(VaultError(calyra_app_shared::vaults::WrongSecret{})), "wrong-secret");
  EXPECT_EQ(vault_error_to_string(VaultError(CoreError::no_rows())), "sqlite: Query returned no rows");
}

TEST_F(FrameTest, DeviceIdIsMadeOnceAndKept) {
  open();
  auto first = local_device_id(state());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), 36u);
  // The second call has to read back the stored id; making a new one would give a different value.
  EXPECT_EQ(local_device_id(state()), first);
}

}  // namespace
}  // namespace app_lib::commands
