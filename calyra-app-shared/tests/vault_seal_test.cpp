// Trees secured right after they were made, before any push: once the vault
// is locked, neither the operation log, nor what a push hands the stand-in
// server, nor the bytes of the database file hold any of their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/note_attachment.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/sync_engine/basics.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/uuid.h"
#include "calyra_vault_crypto/unlocked_keys.h"
#include "support/stand_in_server.h"
#include "support/temp_db.h"

namespace calyra_app_shared::vaults {
namespace {

namespace m = calyra_app_shared::mutations;
using calyra_core::sql::Connection;
using sync_engine::lock_db;

// One word of random letters: the search indexes keep it whole, and no
// other text of the test shares more than a letter or two of it, so even a
// prefix-compressed index entry would still show most of it.
class Words {
 public:
  std::string next() {
    std::string word;
    for (int i = 0; i < 16; ++i) word += static_cast<char>('a' + letters_(rng_));
    all_.push_back(word);
    return word;
  }
  const std::vector<std::string>& all() const { return all_; }

 private:
  std::mt19937 rng_{99};
  std::uniform_int_distribution<int> letters_{0, 25};
  std::vector<std::string> all_;
};

struct Tree {
  std::string type;  // "list" or "note_page"
  std::int64_t top = 0;
  std::int64_t bottom = 0;
};

class VaultSealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    client = server.signed_in_client("sealed@example.com");
    ASSERT_TRUE(client);
    auto opened = open_user_database(db_path());
    ASSERT_TRUE(opened) << opened.error().display();
    lock_db(*slot).set_database({std::move(*opened), client->tokens()->user_id});
    auto made = create_vault(conn(), "Private", "pw", {"todo", "notes"}, {"argon2id", 8, 1, 1});
    ASSERT_TRUE(made) << made.error().display();
    vault_uuid = made->uuid;
  }
  void TearDown() override { calyra_vault_crypto::vaults::remove_key(vault_uuid); }

  std::string db_path() const { return (dir.path() / "user.db").string(); }
  const Connection& conn() { return *lock_db(*slot).conn(); }

  // A chain of `depth` lists, a task with a title of its own on each.
  Tree list_chain(int depth) {
    Tree tree{"list"};
    std::optional<std::int64_t> parent;
    for (int level = 0; level < depth; ++level) {
      auto list = m::add_task_list(conn(), words.next(), parent, "list");
      EXPECT_TRUE(list) << list.error().display();
      if (!list) return tree;
      EXPECT_TRUE(m::add_task(conn(), *list, words.next(), std::nullopt, std::nullopt));
      if (!parent) tree.top = *list;
      tree.bottom = *list;
      parent = *list;
    }
    return tree;
  }
  // A chain of `depth` note pages, a block with a text of its own on each.
  Tree page_chain(int depth) {
    Tree tree{"note_page"};
    std::optional<std::int64_t> parent;
    for (int level = 0; level < depth; ++level) {
      auto page = m::add_note_page(conn(), parent, words.next(), "page", std::nullopt);
      EXPECT_TRUE(page) << page.error().display();
      if (!page) return tree;
      const std::string text = words.next();
      EXPECT_TRUE(m::add_note_block(conn(), calyra_core::new_uuid(), *page, "paragraph",
                                    R"({"text":")" + text + R"("})", text, level));
      if (!parent) tree.top = *page;
      tree.bottom = *page;
      parent = *page;
    }
    return tree;
  }
  void secure(const Tree& tree) {
    const std::string table = tree.type == "list" ? "lists" : "note_pages";
    auto uuid = conn().query_row<std::string>("SELECT uuid FROM " + table + " WHERE id = ?1", {tree.top});
    ASSERT_TRUE(uuid);
    containers.insert(*uuid);
    auto secured = secure_container(conn(), vault_uuid, tree.type, *uuid);
    ASSERT_TRUE(secured) << secured.error().display();
  }
  // The uuids of every row of the trees' tables.
  std::set<std::string> member_uuids() {
    std::set<std::string> out;
    for (const char* table : {"lists", "tasks", "note_pages", "note_blocks", "note_attachments"}) {
      auto uuids = conn().query_map(std::string("SELECT uuid FROM ") + table, {},
                                    [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); });
      EXPECT_TRUE(uuids);
      if (uuids) out.insert(uuids->begin(), uuids->end());
    }
    return out;
  }
  // The words found in any column of any row of `table` of `c`.
  static std::vector<std::string> words_in(const Connection& c, std::string_view table,
                                           const std::vector<std::string>& wanted) {
    auto columns = c.query_map("SELECT name FROM pragma_table_info(?1)", {std::string(table)},
                               [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); });
    EXPECT_TRUE(columns);
    std::string row_text = "''";
    for (const std::string& column : columns.value_or(std::vector<std::string>{})) {
      row_text += " || '|' || COALESCE(CAST(\"" + column + "\" AS TEXT), '')";
    }
    std::vector<std::string> found;
    for (const std::string& word : wanted) {
      auto hits = c.query_row<std::int64_t>(
          "SELECT COUNT(*) FROM " + std::string(table) + " WHERE instr(" + row_text + ", ?1) > 0", {word});
      EXPECT_TRUE(hits);
      if (hits.value_or(0) > 0) found.push_back(word);
    }
    return found;
  }

  calyra_core::testing::TempDir dir;
  testing::StandInServer server;
  std::optional<api::ApiClient> client;
  sync_engine::SharedDbSlot slot = sync_engine::make_db_slot();
  std::string vault_uuid;
  std::set<std::string> containers;
  Words words;
};

using Strings = std::vector<std::string>;

TEST_F(VaultSealTest, TreesSecuredBeforeTheirFirstPushLeaveNoPlaintextAfterRelock) {
  const std::vector<Tree> trees = {list_chain(3), page_chain(3), list_chain(130), page_chain(130)};
  // Deleted before the move, so no member, but under the list all the same.
  auto doomed = m::add_task(conn(), trees[0].bottom, words.next(), std::nullopt, std::nullopt);
  ASSERT_TRUE(doomed);
  ASSERT_TRUE(m::delete_task(conn(), *doomed));
  for (const Tree& tree : trees) secure(tree);

  // Later changes to the vaulted trees, below the hundredth level too.
  const Tree& deep_list = trees[2];
  const Tree& deep_page = trees[3];
  ASSERT_TRUE(m::add_task(conn(), deep_list.bottom, words.next(), std::nullopt, std::nullopt));
  auto task = conn().query_row<std::int64_t>("SELECT id FROM tasks WHERE list_id = ?1 ORDER BY id LIMIT 1",
                                             {deep_list.bottom});
  ASSERT_TRUE(task);
  ASSERT_TRUE(m::set_title(conn(), *task, words.next()));
  auto below = m::add_note_page(conn(), deep_page.bottom, words.next(), "page", std::nullopt);
  ASSERT_TRUE(below) << below.error().display();
  const std::string text = words.next();
  ASSERT_TRUE(m::add_note_block(conn(), calyra_core::new_uuid(), *below, "paragraph",
                                R"({"text":")" + text + R"("})", text, 0));
  const std::string bytes = words.next();
  ASSERT_TRUE(m::add_note_attachment(conn(), *below, "text/plain", words.next() + ".txt",
                                     std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  ASSERT_TRUE(m::set_note_page_title(conn(), deep_page.top, words.next()));

  const std::set<std::string> members = member_uuids();
  ASSERT_GT(members.size(), 530u);
  ASSERT_TRUE(relock_vault(conn(), vault_uuid));

  // The log: no word in any column, and nothing unsent of the members but
  // the blobs and the containers' valueless deletes.
  EXPECT_EQ(words_in(conn(), "sync_log", words.all()), Strings{});
  auto unsent = conn().query_map(
      "SELECT entity_type, entity_uuid, operation, value IS NULL FROM sync_log WHERE synced = 0", {},
      [](const calyra_core::sql::Row& r) {
        return std::tuple{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                          r.get<std::int64_t>(3) != 0};
      });
  ASSERT_TRUE(unsent);
  std::set<std::string> deleted;
  for (const auto& [type, uuid, op, valueless] : *unsent) {
    if (type == "vault_blob" || !members.contains(uuid)) continue;
    EXPECT_TRUE(op == "delete" && valueless && containers.contains(uuid)) << type << " " << op << " " << uuid;
    deleted.insert(uuid);
  }
  EXPECT_EQ(deleted, containers);

  // The push: of the members, the server receives blobs and the containers'
  // deletes, and none of the words anywhere.
  auto pushed = sync_engine::sync_push(*client, *slot);
  ASSERT_TRUE(pushed) << pushed.error().display();
  {
    auto server_db = Connection::open((server.state_dir() / "devserver.db").string());
    ASSERT_TRUE(server_db);
    EXPECT_EQ(words_in(*server_db, "operations", words.all()), Strings{});
    auto received = server_db->query_map("SELECT entity_type, entity_uuid, operation FROM operations", {},
                                         [](const calyra_core::sql::Row& r) {
                                           return std::tuple{r.get<std::string>(0), r.get<std::string>(1),
                                                             r.get<std::string>(2)};
                                         });
    ASSERT_TRUE(received);
    std::size_t blobs = 0;
    for (const auto& [type, uuid, op] : *received) {
      if (!members.contains(uuid)) continue;
      if (type == "vault_blob") {
        ++blobs;
        continue;
      }
      EXPECT_TRUE(op == "delete" && containers.contains(uuid)) << type << " " << op << " " << uuid;
    }
    EXPECT_GE(blobs, members.size());
  }

  // The file, once closed: none of the words in its bytes.
  lock_db(*slot).clear();
  std::ifstream file(db_path(), std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(content.size(), 0u);
  Strings in_file;
  for (const std::string& word : words.all()) {
    if (content.find(word.substr(4)) != std::string::npos) in_file.push_back(word);
  }
  EXPECT_EQ(in_file, Strings{});
}

// Operations pushed before the move stay in the log, for its order, but
// their values go; the server keeps what it had, as the vault's dialog says.
TEST_F(VaultSealTest, OperationsPushedBeforeTheMoveKeepTheirRowsWithoutTheirValues) {
  const Tree tree = list_chain(3);
  auto before = sync_engine::sync_push(*client, *slot);
  ASSERT_TRUE(before) << before.error().display();
  auto rows = conn().query_row<std::int64_t>("SELECT COUNT(*) FROM sync_log WHERE entity_type IN ('list', 'task')");
  ASSERT_TRUE(rows);
  secure(tree);
  ASSERT_TRUE(relock_vault(conn(), vault_uuid));

  EXPECT_EQ(words_in(conn(), "sync_log", words.all()), Strings{});
  EXPECT_EQ(conn().query_row<std::int64_t>(
                "SELECT COUNT(*) FROM sync_log WHERE entity_type IN ('list', 'task') AND operation = 'create' AND "
                "synced = 1 AND value IS NULL"),
            *rows);
}

}  // namespace
}  // namespace calyra_app_shared::vaults
