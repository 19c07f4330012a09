// Push and pull end to end: two devices of one user against the stand-in
// server over loopback HTTPS with signed answers, through the real applier.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_db.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "support/mutation_db.h"
#include "support/stand_in_server.h"
#include "support/statement_fault.h"
#include "support/sync_test.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace m = calyra_app_shared::mutations;
using calyra_core::sql::Connection;

constexpr const char* kEmail = "two-devices@example.com";
constexpr int kPageSize = 2;  // so a pull of a few operations walks several pages

// A text of words no other call gives: the search indexes hold each row
// under words of its own.
std::string words(int n) { return fmt::format("w{0}x0 w{0}x1 w{0}x2", n); }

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

// A pulled page whose application meets a failing database (full, failing
// I/O, out of memory) at any one statement.
class SyncPullFaultTest : public SyncEndToEndTest {
 protected:
  void TearDown() override { calyra_vault_crypto::vaults::remove_key(vault_uuid); }

  template <class F>
  auto with_laptop(F&& body) {
    auto guard = lock_db(*laptop_db);
    return body(*guard.conn());
  }
  template <class F>
  void with_phone(F&& body) {
    auto guard = lock_db(*phone_db);
    body(*guard.conn());
  }
  // The laptop's whole database, without what its own clock stamps.
  std::string laptop_snapshot() {
    return with_laptop(
        [](const Connection& c) { return testing::database_snapshot(c, {"created_at", "recorded_at"}); });
  }

  // Keeps a copy of the laptop's database / puts a fresh copy back.
  // (The copy is migrated already, so opening it runs no migration.)
  void keep_laptop() {
    saved = Connection::open_in_memory().value();
    testing::copy_database(*lock_db(*laptop_db).conn(), *saved);
  }
  void restore_laptop() {
    auto fresh = Connection::open_in_memory().value();
    testing::copy_database(*saved, fresh);
    lock_db(*laptop_db).set_database({calyra_core::db::init(std::move(fresh)).value(), laptop->tokens()->user_id});
  }
  static std::int64_t id_of(const Connection& c, std::string_view table, std::string_view where) {
    return c.query_row<std::int64_t>(fmt::format("SELECT id FROM {} WHERE {}", table, where)).value_or(-1);
  }

  // What both devices hold before the page: plain lists and tasks, note
  // pages with blocks, a note database, and a vault holding a secured list.
  void first_exchange() {
    with_phone([&](const Connection& c) {
      auto made = vaults::create_vault(c, "Private", "pw", {"todo", "notes"}, {"argon2id", 8, 1, 1});
      ASSERT_TRUE(made) << made.error().display();
      vault_uuid = made->uuid;
      int n = 0;
      for (const auto& [name, tasks] : {std::pair("Groceries", 2), std::pair("Secret", 1), std::pair("Later", 1)}) {
        const auto list = m::add_task_list(c, name, std::nullopt, "list");
        ASSERT_TRUE(list);
        for (int i = 0; i < tasks; ++i) ASSERT_TRUE(m::add_task(c, *list, words(++n), std::nullopt, std::nullopt));
      }
      const auto plans = m::add_note_page(c, std::nullopt, "Plans", "page", std::nullopt);
      ASSERT_TRUE(plans && m::add_note_page(c, std::nullopt, "Old", "page", std::nullopt));
      for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m::add_note_block(c, testing::uuid_n(100 + i), *plans, "paragraph", "{}", words(++n), i));
      }
      const auto base = m::add_note_page(c, std::nullopt, "Base", "database", std::nullopt);
      ASSERT_TRUE(base);
      const auto table = m::add_note_db_table(c, *base, "Books");
      ASSERT_TRUE(table);
      ASSERT_TRUE(m::add_note_db_field(c, *table, "Title", "text", "{}"));
      for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m::add_note_db_row(c, *table, fmt::format(R"({{"Title":"{}"}})", words(++n))));
      }
      const auto secret = c.query_row<std::string>("SELECT uuid FROM lists WHERE name = 'Secret'");
      ASSERT_TRUE(vaults::secure_container(c, vault_uuid, "list", *secret));
    });
    phone_pushes_all();
    auto pulled = laptop_pulls();
    ASSERT_FALSE(pulled.error) << pulled.error->display();
  }

  // The pages under test: creates, updates and deletes of every kind, the
  // vault's members edited, and a list secured (its blobs, then its delete
  // in the clear, which the vault rebuild follows).
  void phone_changes_everything() {
    with_phone([&](const Connection& c) {
      int n = 100;
      const auto groceries = id_of(c, "lists", "name = 'Groceries'");
      ASSERT_TRUE(m::add_task(c, groceries, words(++n), std::nullopt, std::nullopt));
      ASSERT_TRUE(m::set_title(c, id_of(c, "tasks", fmt::format("list_id = {} ORDER BY id LIMIT 1", groceries)),
                               words(++n)));
      ASSERT_TRUE(
          m::delete_task(c, id_of(c, "tasks", fmt::format("list_id = {} ORDER BY id DESC LIMIT 1", groceries))));
      ASSERT_TRUE(m::rename_task_list(c, groceries, "Shopping"));
      ASSERT_TRUE(m::add_task_list(c, "New", std::nullopt, "list"));

      const auto plans = id_of(c, "note_pages", "title = 'Plans'");
      ASSERT_TRUE(m::set_note_page_title(c, plans, "Summer plans"));
      ASSERT_TRUE(m::add_note_block(c, testing::uuid_n(200), plans, "paragraph", "{}", words(++n), 2));
      ASSERT_TRUE(m::delete_note_page(c, id_of(c, "note_pages", "title = 'Old'")));

      const auto table = id_of(c, "note_db_tables", "name = 'Books'");
      ASSERT_TRUE(m::add_note_db_row(c, table, fmt::format(R"({{"Title":"{}"}})", words(++n))));
      const std::string data = fmt::format(R"({{"Title":"{}"}})", words(++n));
      ASSERT_TRUE(m::update_note_db_row(c, id_of(c, "note_db_rows", "1 ORDER BY id LIMIT 1"), {.data = data}));
      ASSERT_TRUE(m::delete_note_db_row(c, id_of(c, "note_db_rows", "1 ORDER BY id DESC LIMIT 1")));

      const auto secret = id_of(c, "lists", "name = 'Secret'");
      ASSERT_TRUE(m::add_task(c, secret, words(++n), std::nullopt, std::nullopt));
      ASSERT_TRUE(m::set_title(c, id_of(c, "tasks", fmt::format("list_id = {} ORDER BY id LIMIT 1", secret)),
                               words(++n)));
      ASSERT_TRUE(m::delete_task(c, id_of(c, "tasks", fmt::format("list_id = {} ORDER BY id DESC LIMIT 1", secret))));

      const auto later = c.query_row<std::string>("SELECT uuid FROM lists WHERE name = 'Later'");
      ASSERT_TRUE(vaults::secure_container(c, vault_uuid, "list", *later));
    });
    phone_pushes_all();
  }

  std::string vault_uuid;
  std::optional<Connection> saved;
};

// Each page the laptop pulls after the phone's changes, applied with the
// database failing at each of its statements in turn: the page is applied
// whole, or it fails with nothing of it kept (its cursor included), and
// applying it again then gives what applying it once without a fault gives.
TEST_F(SyncPullFaultTest, AStatementFailingAnywhereInAPageLeavesThePageWholeOrUndone) {
  first_exchange();
  ASSERT_FALSE(HasFailure());
  phone_changes_everything();
  ASSERT_FALSE(HasFailure());
  const std::string device =
      with_laptop([](const Connection& c) { return calyra_core::sync::get_or_create_device_id(c).value(); });
  std::vector<calyra_sync::PullResponse> pages;
  for (std::int64_t cursor = laptop_cursor();;) {
    auto page = api::call_pull(*laptop, {device, cursor, std::string(kAppVersion), std::nullopt, std::nullopt},
                               laptop->tokens()->user_id);
    ASSERT_TRUE(page);
    if (page->operations.empty()) break;
    cursor = page->latest_seq;
    pages.push_back(std::move(*page));
  }
  // The securing's delete in the clear comes alone, after its blobs: the
  // vault rebuild follows it.
  ASSERT_EQ(pages.size(), 9u);
  ASSERT_EQ(pages.back().operations.size(), 1u);
  const PageContext context{device, false, default_dispatcher()};
  const auto apply = [&](const calyra_sync::PullResponse& page) {
    return with_laptop(
        [&](const Connection& c) { return apply_pulled_ops(c, page.operations, page.latest_seq, context); });
  };

  for (std::size_t p = 0; p < pages.size() && !HasFailure(); ++p) {
    keep_laptop();
    const std::string untouched = laptop_snapshot();
    std::int64_t statements = 0;
    {
      testing::StatementFault none(*lock_db(*laptop_db).conn(), INT64_MAX);
      ASSERT_TRUE(apply(pages[p]));
      statements = none.started();
    }
    const std::string applied = laptop_snapshot();
    int failed = 0;
    for (std::int64_t n = 0; n < statements && !HasFailure(); ++n) {
      SCOPED_TRACE(fmt::format("page {}, statement {} of {} fails", p, n, statements));
      restore_laptop();
      calyra_core::CoreResult<PageCounts> faulted;
      {
        testing::StatementFault fault(*lock_db(*laptop_db).conn(), n);
        faulted = apply(pages[p]);
      }
      if (faulted) {  // the statement needed no memory
        EXPECT_EQ(laptop_snapshot(), applied);
        continue;
      }
      ++failed;
      EXPECT_EQ(laptop_snapshot(), untouched);
      auto again = apply(pages[p]);
      ASSERT_TRUE(again) << again.error().display();
      EXPECT_EQ(laptop_snapshot(), applied);
    }
    EXPECT_GT(failed, 0);
    restore_laptop();
    ASSERT_TRUE(apply(pages[p]));
  }
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
