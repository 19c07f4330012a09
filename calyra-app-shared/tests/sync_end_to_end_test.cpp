// Push and pull end to end: two devices of one user against the stand-in
// server over loopback HTTPS with signed answers, through the real applier.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "support/stand_in_server.h"
#include "support/sync_test.h"

namespace calyra_app_shared::sync_engine {
namespace {

using calyra_core::sql::Connection;

constexpr const char* kEmail = "two-devices@example.com";
constexpr int kPageSize = 2;  // so a pull of a few operations walks several pages

class SyncEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    phone = server.signed_in_client(kEmail);
    laptop = server.signed_in_client(kEmail);
    ASSERT_TRUE(phone && laptop);
    lock_db(*phone_db).set_database(testing::memory_db(phone->tokens()->user_id));
    lock_db(*laptop_db).set_database(testing::memory_db(laptop->tokens()->user_id));
  }

  // Records a change on the phone as a mutation would, and pushes it.
  void phone_records(std::string_view type, const std::string& uuid, std::string_view op,
                     std::optional<std::string_view> field, std::string_view value) {
    auto guard = lock_db(*phone_db);
    ASSERT_TRUE(calyra_core::sync::record_local_op(*guard.conn(), type, uuid, op, field, value));
  }
  void phone_pushes(std::uint64_t expected) {
    auto pushed = sync_push(*phone, *phone_db);
    ASSERT_TRUE(pushed) << pushed.error().display();
    EXPECT_EQ(*pushed, expected);
  }

  PullOutcome laptop_pulls() { return sync_pull(*laptop, *laptop_db); }
  void phone_syncs() {
    phone_pushes_all();
    auto pulled = sync_pull(*phone, *phone_db);
    ASSERT_FALSE(pulled.error) << pulled.error->display();
  }
  void phone_pushes_all() {
    auto pushed = sync_push(*phone, *phone_db);
    ASSERT_TRUE(pushed) << pushed.error().display();
  }

  template <class T>
  T on_laptop(std::string_view sql, const std::string& param) {
    auto guard = lock_db(*laptop_db);
    auto value = guard.conn()->query_row<T>(sql, {param});
    EXPECT_TRUE(value) << sql;
    return value ? *value : T{};
  }
  std::int64_t laptop_cursor() {
    auto guard = lock_db(*laptop_db);
    return calyra_core::sync::get_last_server_seq(*guard.conn()).value_or(-1);
  }

  testing::StandInServer server{kPageSize};
  std::optional<api::ApiClient> phone, laptop;
  SharedDbSlot phone_db = make_db_slot();
  SharedDbSlot laptop_db = make_db_slot();
};

TEST_F(SyncEndToEndTest, OneDevicePushesTheOtherPullsTheRowsAndItsCursorMoves) {
  const std::string list = testing::uuid_n(1), task = testing::uuid_n(2), page = testing::uuid_n(3);
  phone_records("list", list, "create", std::nullopt, R"({"name":"Groceries","position":1000})");
  phone_records("task", task, "create", std::nullopt,
                R"({"list_uuid":")" + list + R"(","position":1000,"title":"Milk"})");
  phone_records("task", task, "update", "title", R"("Oat milk")");
  phone_records("note_page", page, "create", std::nullopt, R"({"title":"Plans","position":1000})");
  phone_records("note_page", page, "update", "title", R"("Summer plans")");
  phone_pushes(5);

  auto first = laptop_pulls();  // three pages: 2 + 2 + 1
  ASSERT_FALSE(first.error) << first.error->display();
  EXPECT_EQ(first.applied, 5u);
  EXPECT_EQ(laptop_cursor(), 5);
  EXPECT_EQ(on_laptop<std::string>("SELECT name FROM lists WHERE uuid = ?1", list), "Groceries");
  EXPECT_EQ(on_laptop<std::string>(
                "SELECT t.title FROM tasks t JOIN lists l ON l.id = t.list_id WHERE t.uuid = ?1", task),
            "Oat milk");
  EXPECT_EQ(on_laptop<std::string>("SELECT title FROM note_pages WHERE uuid = ?1", page), "Summer plans");

  // Nothing new: nothing applied, the cursor stays.
  auto again = laptop_pulls();
  ASSERT_FALSE(again.error) << again.error->display();
  EXPECT_EQ(again.applied, 0u);
  EXPECT_EQ(laptop_cursor(), 5);

  // A later change arrives alone, from the cursor on.
  phone_records("task", task, "update", "title", R"("Milk, two cartons")");
  phone_pushes(1);
  auto later = laptop_pulls();
  ASSERT_FALSE(later.error) << later.error->display();
  EXPECT_EQ(later.applied, 1u);
  EXPECT_EQ(laptop_cursor(), 6);
  EXPECT_EQ(on_laptop<std::string>("SELECT title FROM tasks WHERE uuid = ?1", task), "Milk, two cartons");
}

// Securing a list sends its members' blobs, then the list's delete in the
// clear, and the phone pulls its own operations back. When the delete comes
// in a later page than the blobs, its cascade must not leave the open
// vault's list and tasks tombstoned here: the list would vanish, and the
// next delete of any other member would prune every blob without a live
// row, losing the list on every device.
TEST_F(SyncEndToEndTest, ASecuredListKeepsItsRowsWhenItsDeleteComesBackInALaterPage) {
  namespace m = calyra_app_shared::mutations;
  std::string vault_uuid;
  const auto on_phone = [&](auto&& body) {
    auto guard = lock_db(*phone_db);
    body(*guard.conn());
  };
  const auto count = [](const Connection& c, std::string_view sql) {
    return c.query_row<std::int64_t>(sql, {}).value_or(-1);
  };
  const auto secure = [&](const Connection& c, std::string_view name) {
    auto list = c.query_row<std::string>("SELECT uuid FROM lists WHERE name = ?1", {std::string(name)});
    ASSERT_TRUE(list);
    ASSERT_TRUE(vaults::secure_container(c, vault_uuid, "list", *list));
  };
  on_phone([&](const Connection& c) {
    auto made = vaults::create_vault(c, "Private", "pw", {"todo"}, {"argon2id", 8, 1, 1});
    ASSERT_TRUE(made) << made.error().display();
    vault_uuid = made->uuid;
    ASSERT_TRUE(m::add_task_list(c, "Kept", std::nullopt, "list"));
    auto list = m::add_task_list(c, "Secret", std::nullopt, "list");
    ASSERT_TRUE(list);
    for (const char* title : {"one", "two", "three"}) {
      ASSERT_TRUE(m::add_task(c, *list, title, std::nullopt, std::nullopt));
    }
  });
  phone_syncs();
  on_phone([&](const Connection& c) { secure(c, "Kept"); });  // its blob and its delete: one page
  phone_syncs();
  on_phone([&](const Connection& c) { secure(c, "Secret"); });  // four blobs in two pages, the delete in a third
  phone_syncs();

  on_phone([&](const Connection& c) {
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM lists WHERE name IN ('Kept', 'Secret') AND deleted_at IS NULL"), 2);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM tasks WHERE list_id != 1 AND deleted_at IS NULL"), 3);
    auto kept = c.query_row<std::int64_t>("SELECT id FROM lists WHERE name = 'Kept'", {});
    ASSERT_TRUE(kept);
    ASSERT_TRUE(m::delete_task_list(c, *kept));
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 4);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sync_log WHERE entity_type = 'vault_blob' AND operation = 'delete' "
                       "AND synced = 0"),
              1);
  });
  calyra_vault_crypto::vaults::remove_key(vault_uuid);
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
