// The vault hook and the moves into and out of vaults, through the task
// mutations where they exist and through the hook itself for the families
// whose rows are made here the way a pull makes them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <functional>

#include "calyra_app_shared/mutations/calendar.h"
#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/note_attachment.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/note_tag.h"
#include "calyra_app_shared/mutations/project.h"
#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_app_shared/mutations/section.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_app_shared/vaults/reseal_hook.h"
#include "calyra_core/history.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_sync/entity_type.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/mutation_db.h"
#include "support/parent_loop.h"
#include "support/temp_db.h"
#include "support/vault_push.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::vaults {
namespace {

namespace vault = calyra_core::models::vault;
using calyra_app_shared::testing::error_of;
using calyra_app_shared::testing::must;
using calyra_core::sql::Connection;

// The key parameters for every vault these tests create. Unlocking, and thus key derivation,
// happens many times over in the road tests, so the cost stays low; what is under test here is the
// rows and the log, not the strength of the key.
const KdfParams kFast{"argon2id", 8, 1, 1};
// One fixed time for every row planted through make. Where a test plants the same rows on two
// devices, both copies carry the same time, so neither counts as newer before the test itself
// begins to change things.
constexpr std::string_view kTs = "2024-05-01 10:00:00.000";

// A row made the way a pulled create makes it (no operation is logged).
void make(const Connection& conn, std::string_view type, std::string_view uuid, std::string_view value) {
  // The row goes in through the sync engine's own entry point, with its parents named by uuid
  // inside the value, so a parent has to be planted before the rows that name it.
  auto r = calyra_sync_engine::apply_incoming_op(conn, type, uuid, "create", std::nullopt, value, kTs);
  // A fatal assertion in a helper leaves the helper, not the test that called it. After a failed
  // create the test runs on without the row, so the first failure reported is the one to look at.
  ASSERT_TRUE(r) << r.error().display();
}

// A failed query and a query without a row both read as "(none)". The comparisons then fail with a
// readable value instead of a crash, but an unexpected "(none)" may mean broken SQL as well as a
// missing row.
std::string text(const Connection& conn, std::string_view sql) {
  auto v = conn.query_optional<std::string>(sql);
  return v && *v ? **v : "(none)";
}

// The query has to succeed and yield one integer row, as a COUNT(*) does, since the result is
// dereferenced as it comes.
std::int64_t count(const Connection& conn, std::string_view sql) { return *conn.query_row<std::int64_t>(sql); }

// The log from row `after` on, as "type op[:field]" lines.
std::string logged_since(const Connection& conn, std::int64_t after) {
  // Appending a NULL field gives NULL in SQL, which COALESCE turns into nothing. So a delete
  // without a field reads "list delete", while a blob edit with its field reads "vault_blob
  // update:content". The order by id keeps the order of writing, which several tests compare
  // exactly.
  auto rows = conn.query_map(
      "SELECT entity_type || ' ' || operation || COALESCE(':' || field, '') FROM sync_log WHERE id > ?1 ORDER BY id",
      {after}, [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); });
  std::string out;
  // The separator goes before each line but the first. When nothing was logged the result is the
  // empty string, which the tests use to tell a silent command from one that logged.
  for (const std::string& line : *rows) out += (out.empty() ? "" : ", ") + line;
  return out;
}

// The mark to take just before the action under test and hand to logged_since after it. An empty
// log gives 0, and since logged_since takes ids above the mark, the first entry is then still
// included.
std::int64_t log_end(const Connection& conn) {
  return *conn.query_row<std::int64_t>("SELECT COALESCE(MAX(id), 0) FROM sync_log");
}

// The mutations take local row ids while the tests name rows by uuid; this bridges the two.
// Deleted rows are not filtered out, and the row has to exist. The table name is joined into the
// text because SQL cannot bind a name as a parameter.
std::int64_t id_of(const Connection& conn, std::string_view table, std::string_view uuid) {
  return *conn.query_row<std::int64_t>("SELECT id FROM " + std::string(table) + " WHERE uuid = ?1",
                                       {std::string(uuid)});
}

// Turns a result into text, so that one EXPECT_EQ can check for success or for an exact refusal,
// and a mismatch prints the error's own words.
std::string must_ok(const VaultResult<void>& r) { return r ? "ok" : r.error().display(); }

// Starts each test from two lists of the same kind: L with section S and the task t1 above t2,
// which the tests usually move into a vault, and "plain" with p1 above p2, which mostly stays in
// the clear for contrast. The vault "Private" exists and is open but holds nothing until a test
// calls secure. The rows live in the test's database, but the keys of open vaults live in the
// process, so whatever new_vault opens has to be listed for TearDown to close.
class VaultHookTest : public calyra_app_shared::testing::MutationTest {
 protected:
  void SetUp() override {
    make(conn(), "list", "L", R"({"name":"Plans"})");
    make(conn(), "section", "S", R"({"list_uuid":"L","name":"Now"})");
    make(conn(), "task", "t1", R"({"list_uuid":"L","section_uuid":"S","title":"top"})");
    make(conn(), "task", "t2", R"({"list_uuid":"L","parent_uuid":"t1","section_uuid":"S","title":"sub"})");
    make(conn(), "list", "plain", R"({"name":"Open"})");
    make(conn(), "task", "p1", R"({"list_uuid":"plain","title":"loose"})");
    make(conn(), "task", "p2", R"({"list_uuid":"plain","parent_uuid":"p1","title":"loose child"})");
    private_vault = new_vault("Private");
  }
  void TearDown() override {
    // Keys are held per process under the vault's uuid and would outlive this test's database.
    // Some tests have already removed the key of a vault listed here, so this may run a second
    // time for the same uuid.
    for (const CreatedVault& v : vaults) remove_key(v.uuid);
  }

  // Returns the stored row rather than what create_vault gives, because the tests compare the
  // row's id with the vault id of a blob. The new vault stays unlocked, so secure can follow at
  // once. The check is non-fatal, as a fatal gtest assertion cannot be used in a function that
  // returns a value.
  vault::Vault new_vault(std::string_view name) {
    auto created = create_vault(conn(), name, "pw", {"todo"}, kFast);
    EXPECT_TRUE(created) << created.error().display();
    vaults.push_back(std::move(*created));
    return *vault::get_by_uuid(conn(), vaults.back().uuid);
  }
  void secure(const vault::Vault& v, std::string_view type, std::string_view uuid) {
    ASSERT_EQ(must_ok(secure_container(conn(), v.uuid, type, uuid)), "ok");
  }
  // The outer dereference takes the query's result, the optional inside is the answer. It is empty
  // both for a row that was never sealed, such as p1 at the start, and for one whose blob has
  // since been deleted, such as t1 after delete_task.
  std::optional<std::int64_t> vault_of(std::string_view uuid) { return *vault::vault_id_of_blob(conn(), uuid); }
  // Whether any logged value carries `needle` in the clear.
  bool plaintext_logged(std::string_view needle) {
    // Looks for the exact text, case included, in the values of the whole log, not only in those
    // after a mark. The needle becomes part of the SQL as a quoted literal, so it must not contain
    // a single quote.
    return count(conn(), "SELECT COUNT(*) FROM sync_log WHERE instr(COALESCE(value, ''), '" + std::string(needle) +
                             "') > 0") > 0;
  }

  // The vaults made by new_vault, in order, kept so that TearDown can drop their keys.
  std::vector<CreatedVault> vaults;
  // The row as read right after creation. The tests rely on its id and uuid, which stay the same;
  // other columns may have moved on since.
  vault::Vault private_vault;
};

// The hook answers with a boolean inside a result: true when it has taken over the logging of a
// change, false when the caller should log it as usual, and an error when the change must not
// happen. This covers false for types that never live in a vault and for rows that could but do
// not.
TEST_F(VaultHookTest, TypesOutsideAnyVaultAreNotHandled) {
  // The last entry differs from the others: tasks can be vaulted, and it is p1's place outside any
  // vault that makes the answer false, not its type.
  for (auto type : {"email_message", "vault", "vault_blob", "note_tag", "entity_tag", "task"}) {
    auto r = vault_reseal_hook(conn(), type, "p1", "update", "title", R"("x")");
    ASSERT_TRUE(r) << type;
    EXPECT_FALSE(*r) << type;
  }
  // The row "new" does not exist in the tasks table, so the hook has to find its container from
  // the list_uuid in the value, which here names a list in no vault.
  EXPECT_FALSE(*vault_reseal_hook(conn(), "task", "new", "create", std::nullopt, R"({"list_uuid":"plain"})"));
  // A value that cannot be parsed is an error and not false. False would claim that the row
  // belongs to no vault, which nothing in such a value can show.
  EXPECT_FALSE(vault_reseal_hook(conn(), "task", "new", "create", std::nullopt, "{not json"));
}

// Four rows go in: the list L, its section S and the tasks t1 and t2. That gives four blob
// creates, followed by a single plain delete for the container. The members get no delete of their
// own, and the delete comes last, after the sealed copies are in the log.
TEST_F(VaultHookTest, SecuringAListSealsEveryMemberAndDeletesTheContainer) {
  const auto before = log_end(conn());
  secure(private_vault, "list", "L");
  EXPECT_EQ(logged_since(conn(), before),
            "vault_blob create, vault_blob create, vault_blob create, vault_blob create, list delete");
  for (auto uuid : {"L", "S", "t1", "t2"}) EXPECT_EQ(vault_of(uuid), private_vault.id) << uuid;
  EXPECT_EQ(vault_of("p1"), std::nullopt);
  // The plaintext stays while the vault is open.
  EXPECT_EQ(text(conn(), "SELECT title FROM tasks WHERE uuid = 't2' AND deleted_at IS NULL"), "sub");
}

// An edit of a sealed row becomes an update of its blob's content, and a new row becomes a blob
// create. The subtask is added under a task that was itself created inside the vault a moment
// earlier, so a fresh row must count as a member at once for its children to be sealed too.
TEST_F(VaultHookTest, EditsAndCreatesOfVaultedTasksRecordOnlyBlobs) {
  secure(private_vault, "list", "L");
  const auto before = log_end(conn());
  must(mutations::set_title(conn(), id_of(conn(), "tasks", "t1"), "secret plan"));
  const auto added = must(mutations::add_task(conn(), id_of(conn(), "lists", "L"), "hidden errand", std::nullopt,
                                              std::nullopt));
  // The mutation returns the local id, while blobs are found by uuid, so the uuid is read back
  // from the row.
  const std::string added_uuid = text(conn(), "SELECT uuid FROM tasks WHERE id = " + std::to_string(added));
  must(mutations::add_subtask(conn(), added, "hidden step"));
  EXPECT_EQ(logged_since(conn(), before), "vault_blob update:content, vault_blob create, vault_blob create");
  EXPECT_EQ(vault_of(added_uuid), private_vault.id);
  EXPECT_FALSE(plaintext_logged("secret plan"));
  EXPECT_FALSE(plaintext_logged("hidden"));
}

// Every kind of row a user adds or changes inside a vaulted container, a
// reorder's position of every sibling among them, reaches the log only as
// blobs, and a new row is sealed into the container's vault.
TEST_F(VaultHookTest, EveryRowAddedOrChangedInsideAVaultIsLoggedOnlyAsBlobs) {
  // Rows for the cases below, planted beside those from SetUp and before anything is secured, so
  // that they are sealed along with their containers. The reorder cases need siblings, such as t3
  // beside t1, S2 beside S, and L3 beside L2.
  make(conn(), "task", "t3", R"({"list_uuid":"L","section_uuid":"S","title":"next"})");
  // The recurrence rule makes this the task that complete_recurring can act on in the "recurring
  // next" case.
  make(conn(), "task", "t4", R"({"list_uuid":"L","recurrence":"{\"freq\":\"daily\"}","title":"daily"})");
  make(conn(), "section", "S2", R"({"list_uuid":"L","name":"Later"})");
  make(conn(), "list", "L2", R"({"name":"Sub","parent_uuid":"L"})");
  make(conn(), "list", "L3", R"({"name":"Other sub","parent_uuid":"L"})");
  // The tag stays outside the vault, while the row that ties it to a page, made by the "page tag"
  // case, has to be sealed with the page.
  make(conn(), "note_tag", "T1", R"({"name":"urgent"})");
  make(conn(), "note_page", "N", R"({"title":"diary"})");
  make(conn(), "note_page", "N2", R"({"parent_uuid":"N","title":"may"})");
  make(conn(), "note_block", "B1", R"({"page_uuid":"N2","plain_text":"dear diary"})");
  make(conn(), "reading_list", "R", R"({"name":"Later"})");
  make(conn(), "saved_page", "s1", R"({"reading_list_uuid":"R","title":"essay","url":"https://example.org/a"})");
  make(conn(), "project", "PR", R"({"name":"Build"})");
  make(conn(), "project_item", "I1", R"({"name":"phase","project_uuid":"PR"})");
  make(conn(), "project_item", "I2", R"({"name":"finish","project_uuid":"PR"})");
  make(conn(), "project_link", "K1", R"({"lag_days":2,"pred_uuid":"I1","succ_uuid":"I2"})");
  make(conn(), "calendar", "C", R"({"name":"Home"})");
  // Five containers of different families go into the same vault, so one vault id serves as the
  // expected answer for every new row below.
  for (auto [type, uuid] : std::array<std::pair<std::string_view, std::string_view>, 5>{
           {{"list", "L"}, {"note_page", "N"}, {"reading_list", "R"}, {"project", "PR"}, {"calendar", "C"}}}) {
    secure(private_vault, type, uuid);
  }
  // Looks the id up when a case runs, not when the table is built. The cases share one database
  // and change it as they go.
  auto id = [&](std::string_view table, std::string_view uuid) { return id_of(conn(), table, uuid); };
  const std::array<std::uint8_t, 3> bytes{0, 1, 2};
  // One user action. For a new row, run returns its local id and table says where to find it. For
  // a change, table is empty and run returns 0, by way of the comma operator after the call, since
  // there is no new row to look up.
  struct Case {
    std::string_view name;
    std::string_view table;  // of the new row; empty for a change
    std::function<std::int64_t()> run;
  };
  // The order matters, as the cases act on one another's results: t1 is completed, then t3 is
  // moved under it, and then t1 goes to the sub-list L2 with what hangs under it. A case added in
  // between has to leave the rows that later ones name in place.
  const std::vector<Case> cases{
      {"task in list", "tasks",
       [&] { return must(mutations::add_task(conn(), id("lists", "L"), "x", std::nullopt, std::nullopt)); }},
      {"task in section", "tasks",
       [&] { return must(mutations::add_task(conn(), id("lists", "L"), "x", id("sections", "S"), std::nullopt)); }},
      {"subtask", "tasks", [&] { return must(mutations::add_subtask(conn(), id("tasks", "t1"), "x")); }},
      {"section", "sections", [&] { return must(mutations::add_section(conn(), id("lists", "L"), "x")); }},
      {"sub-list", "lists", [&] { return must(mutations::add_task_list(conn(), "x", id("lists", "L"), "list")); }},
      {"block", "note_blocks",
       [&] {
         return must(mutations::add_note_block(conn(), "8d3c2f0e-6b1a-4c55-9e7d-2a4b6c8d0e1f", id("note_pages", "N2"),
                                               "paragraph", "{}", "x", 0));
       }},
      {"attachment", "note_attachments",
       [&] { return must(mutations::add_note_attachment(conn(), id("note_pages", "N2"), "image/png", "x.png", bytes)); }},
      {"sub-page", "note_pages",
       [&] { return must(mutations::add_note_page(conn(), id("note_pages", "N"), "x", "page", std::nullopt)); }},
      {"page tag", "note_page_tags",
       [&] {
         // The call's result is not used as an id, so the newest row is read instead. This test
         // plants no other page tag, so the highest id belongs to the row just added.
         must(mutations::add_note_page_tag(conn(), id("note_pages", "N2"), id("note_tags", "T1")));
         return *conn().query_row<std::int64_t>("SELECT MAX(id) FROM note_page_tags");
       }},
      {"saved page", "saved_pages",
       [&] { return must(mutations::add_saved_page(conn(), id("reading_lists", "R"), "https://example.org/x", "x")); }},
      {"project item", "project_items",
       [&] {
         return must(mutations::add_project_item(conn(), id("projects", "PR"), std::nullopt, "x", std::nullopt,
                                                 std::nullopt, std::nullopt, false, 0, std::nullopt));
       }},
      {"sub-item", "project_items",
       [&] {
         // The same call as for the case before it, with I1 as parent in place of none, so the new
         // item reaches the vault through an item and not directly through the project.
         return must(mutations::add_project_item(conn(), id("projects", "PR"), id("project_items", "I1"), "x",
                                                 std::nullopt, std::nullopt, std::nullopt, false, 0, std::nullopt));
       }},
      {"link", "project_links",
       [&] { return must(mutations::add_project_link(conn(), id("project_items", "I2"), id("project_items", "I1"), 0)); }},
      {"event", "events",
       [&] {
         return must(mutations::add_event(conn(), id("calendars", "C"), "x", "2024-05-02 10:00", "2024-05-02 11:00",
                                          false));
       }},
      {"task title", "", [&] { return must(mutations::set_title(conn(), id("tasks", "t2"), "x")), 0; }},
      {"block content", "",
       [&] { return must(mutations::update_note_block(conn(), id("note_blocks", "B1"), "{}", "x", "paragraph", 5)), 0; }},
      {"item name", "", [&] { return must(mutations::set_project_item_name(conn(), id("project_items", "I1"), "x")), 0; }},
      {"link lag", "", [&] { return must(mutations::set_project_link_lag(conn(), id("project_links", "K1"), 3)), 0; }},
      {"saved page archived", "",
       [&] { return must(mutations::set_page_archived(conn(), id("saved_pages", "s1"), true)), 0; }},
      {"task reorder", "",
       [&] { return must(mutations::reorder_task(conn(), id("tasks", "t3"), id("tasks", "t1"), true)), 0; }},
      {"section reorder", "",
       [&] { return must(mutations::reorder_section(conn(), id("sections", "S2"), id("sections", "S"), true)), 0; }},
      {"sub-list reorder", "",
       [&] { return must(mutations::reorder_list(conn(), id("lists", "L3"), id("lists", "L2"), true)), 0; }},
      {"recurring next", "tasks",
       [&] { return must(mutations::complete_recurring(conn(), id("tasks", "t4"), "2024-06-01", std::nullopt)); }},
      {"completed", "", [&] { return must(mutations::set_completed(conn(), id("tasks", "t1"), true, std::nullopt)), 0; }},
      {"section move", "", [&] { return must(mutations::set_task_section(conn(), id("tasks", "t3"), id("sections", "S2"))), 0; }},
      {"move into", "", [&] { return must(mutations::move_task_into(conn(), id("tasks", "t3"), id("tasks", "t1"), 0)), 0; }},
      {"task to sub-list", "", [&] { return must(mutations::move_task(conn(), id("tasks", "t1"), id("lists", "L2"))), 0; }},
      {"page to top of vault", "", [&] { return must(mutations::set_note_page_parent(conn(), id("note_pages", "N2"), id("note_pages", "N"))), 0; }},
      {"item to top", "", [&] { return must(mutations::move_project_item(conn(), id("project_items", "I2"), std::nullopt, 0)), 0; }},
      {"page position", "", [&] { return must(mutations::set_note_page_position(conn(), id("note_pages", "N2"), 7)), 0; }},
      {"item position", "", [&] { return must(mutations::set_project_item_position(conn(), id("project_items", "I1"), 7)), 0; }},
      {"section archived", "", [&] { return must(mutations::set_section_archived(conn(), id("sections", "S"), true)), 0; }},
      {"list rename", "", [&] { return must(mutations::rename_task_list(conn(), id("lists", "L2"), "y")), 0; }},
      {"sub-list into sibling", "", [&] { return must(mutations::move_list_into(conn(), id("lists", "L3"), id("lists", "L2"))), 0; }},
  };
  for (const Case& c : cases) {
    const auto before = log_end(conn());
    const std::int64_t added = c.run();
    // Counts the entries after the mark that are not about blobs. One is enough to fail, since a
    // single plain entry would carry the content of a vaulted row, or the fact of its change, out
    // of the vault.
    const auto plain = count(conn(), "SELECT COUNT(*) FROM sync_log WHERE id > " + std::to_string(before) +
                                         " AND entity_type <> 'vault_blob'");
    EXPECT_EQ(plain, 0) << c.name << ": " << logged_since(conn(), before);
    // Without this, an action that logged nothing would pass the count above and its change would
    // never leave the device unnoticed.
    EXPECT_NE(logged_since(conn(), before), "") << c.name;
    // A change has no new row, so its check ends with the log. For an added row the log is not
    // enough: its blob must also sit in the vault of the container it was added to.
    if (c.table.empty()) continue;
    const std::string uuid = text(conn(), "SELECT uuid FROM " + std::string(c.table) + " WHERE id = " +
                                              std::to_string(added));
    EXPECT_EQ(vault_of(uuid), private_vault.id) << c.name;
  }
}

// A batch gets one blob for each block, not one for the batch. The second half repeats the batch
// with the key gone and expects it to be refused as a whole, with nothing of it left in the
// database.
TEST_F(VaultHookTest, ABatchOfBlocksOnAVaultedPageIsLoggedOnlyAsBlobs) {
  make(conn(), "note_page", "N", R"({"title":"diary"})");
  secure(private_vault, "note_page", "N");
  const std::int64_t page = id_of(conn(), "note_pages", "N");
  using Blocks = std::vector<calyra_core::models::note_block::NewBlock>;
  // The word searched for below stands in the plain text of two blocks and in the content of B2,
  // so both columns are covered. B3 has no text and must still get a blob of its own.
  const Blocks blocks{{"B1", "paragraph", "{}", "secret one", 1000},
                      {"B2", "heading", R"({"t":"secret two"})", "secret two", 2000},
                      {"B3", "paragraph", "{}", "", 3000}};
  const auto before = log_end(conn());
  must(mutations::add_note_blocks(conn(), page, blocks));
  EXPECT_EQ(logged_since(conn(), before), "vault_blob create, vault_blob create, vault_blob create");
  for (auto uuid : {"B1", "B2", "B3"}) EXPECT_EQ(vault_of(uuid), private_vault.id) << uuid;
  EXPECT_FALSE(plaintext_logged("secret"));

  // Only the key is dropped; relock_vault would take the plaintext rows away too. The page row is
  // still there, so the mutation can start, and it has to be the hook that stops it.
  remove_key(private_vault.uuid);  // locked here, from a stale window
  const std::string locked = snapshot();
  EXPECT_EQ(error_of(mutations::add_note_blocks(conn(), page, Blocks{{"B4", "paragraph", "{}", "x", 4000}})),
            "vault 'Private' is locked");
  EXPECT_EQ(snapshot(), locked);
}

// Two blob deletes, for t1 and its subtask t2, and no plain task delete, which would tell the
// server about tasks it should know only as blobs. The final count has no filter on deleted_at, so
// it shows that the rows are gone altogether and not just marked. The list's own blob stays.
TEST_F(VaultHookTest, DeletingAVaultedTaskPrunesItsSubtreeBlobs) {
  secure(private_vault, "list", "L");
  const auto before = log_end(conn());
  must(mutations::delete_task(conn(), id_of(conn(), "tasks", "t1")));
  EXPECT_EQ(logged_since(conn(), before), "vault_blob delete, vault_blob delete");
  EXPECT_EQ(vault_of("t1"), std::nullopt);
  EXPECT_EQ(vault_of("t2"), std::nullopt);
  EXPECT_EQ(vault_of("L"), private_vault.id);
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM tasks WHERE uuid IN ('t1', 't2')"), 0);
}

// The changes a task's subtree takes along with the task: completed by the
// cascade, archived with it, moved with it to another list of the vault.
TEST_F(VaultHookTest, WhatAVaultedTasksEditDoesToItsSubtasksOutlivesARelock) {
  // A second list inside L, so that it is sealed into the same vault and the move below stays
  // within that vault.
  make(conn(), "list", "L2", R"({"name":"Later","parent_uuid":"L"})");
  secure(private_vault, "list", "L");
  const auto t1 = id_of(conn(), "tasks", "t1");
  // Three edits given to t1 alone. Each also changes t2, so each must seal t2 again as well; a
  // blob left as it was would bring t2 back undone, unarchived or still in list L.
  must(mutations::set_completed(conn(), t1, true, std::nullopt));
  must(mutations::set_archived(conn(), t1, true));
  must(mutations::move_task(conn(), t1, id_of(conn(), "lists", "L2")));
  // Reads the state of the subtask as one line: its list, whether it is done and by the cascade,
  // whether it is archived, and its section. The section reads "-" because S belongs to L, and the
  // task now lives in L2.
  const std::string subtask =
      "SELECT l.uuid || ' done ' || t.completed || ' by cascade ' || t.auto_completed || ' archived ' || "
      "(t.archived_at IS NOT NULL) || ' section ' || COALESCE(s.uuid, '-') FROM tasks t JOIN lists l ON "
      "l.id = t.list_id LEFT JOIN sections s ON s.id = t.section_id WHERE t.uuid = 't2'";
  // Fatal, since the comparison after the relock proves something only if the plaintext was right
  // before it.
  ASSERT_EQ(text(conn(), subtask), "L2 done 1 by cascade 1 archived 1 section -");

  // Relocking removes the plaintext rows and unlocking rebuilds them from the blobs. What is read
  // afterwards is therefore what the blobs hold, not what the edits left in the tables.
  ASSERT_EQ(must_ok(relock_vault(conn(), private_vault.uuid)), "ok");
  ASSERT_TRUE(unlock_vault(conn(), private_vault.uuid, "pw"));
  EXPECT_EQ(text(conn(), subtask), "L2 done 1 by cascade 1 archived 1 section -");
}

// A sub-list or sub-page can sit in a vault of its own under a parent in
// none, and a vaulted page can carry a tag that is in none; deleting the
// parent or the tag deletes those rows too, and their blobs must go with them.
TEST_F(VaultHookTest, DeletingARowInNoVaultPrunesTheVaultedRowsItTakesAlong) {
  // G2 hangs under "plain" and P under the page F, neither parent being in a vault. Q is a page
  // whose tag T is in none. Each delete below starts from the row outside and reaches the sealed
  // ones only through these links.
  make(conn(), "list", "G2", R"({"name":"Secret sub","parent_uuid":"plain"})");
  make(conn(), "task", "g1", R"({"list_uuid":"G2","title":"hidden"})");
  make(conn(), "note_page", "F", R"({"title":"folder"})");
  make(conn(), "note_page", "P", R"({"parent_uuid":"F","title":"diary"})");
  make(conn(), "note_block", "B", R"({"page_uuid":"P","plain_text":"dear diary"})");
  make(conn(), "note_page", "Q", R"({"title":"letters"})");
  make(conn(), "note_tag", "T", R"({"name":"private"})");
  make(conn(), "note_page_tag", "QT", R"({"page_uuid":"Q","tag_uuid":"T"})");
  secure(private_vault, "list", "G2");
  secure(private_vault, "note_page", "P");
  secure(private_vault, "note_page", "Q");
  // The delete to run and the uuids that must have lost their blob after it.
  struct Case {
    std::string_view name;
    std::function<mutations::MutationResult<void>()> remove;
    std::vector<std::string_view> gone;
  };
  const std::vector<Case> cases{
      {"list", [&] { return mutations::delete_task_list(conn(), id_of(conn(), "lists", "plain")); }, {"G2", "g1"}},
      {"note page", [&] { return mutations::delete_note_page(conn(), id_of(conn(), "note_pages", "F")); }, {"P", "B"}},
      {"note tag", [&] { return mutations::delete_note_tag(conn(), id_of(conn(), "note_tags", "T")); }, {"QT"}},
  };
  for (const Case& c : cases) {
    must(c.remove());
    for (std::string_view uuid : c.gone) EXPECT_EQ(vault_of(uuid), std::nullopt) << c.name << " " << uuid;
  }
  // Q itself survives, because deleting a tag takes the page's tag row QT but not the page. The
  // five blob deletes counted next are G2 and g1 with the list, P and B with the folder, and QT
  // with the tag.
  EXPECT_EQ(text(conn(), "SELECT group_concat(uuid) FROM vault_blobs WHERE deleted_at IS NULL"), "Q");
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM sync_log WHERE entity_type = 'vault_blob' AND operation = 'delete'"),
            5);
}

// A sub-list secured into a vault of its own inside a vaulted list goes with
// the list's delete, and its blobs with it, not only those of the list's vault.
TEST_F(VaultHookTest, DeletingAVaultedListPrunesTheOtherVaultOfItsSubList) {
  make(conn(), "list", "L2", R"({"name":"Work sub","parent_uuid":"L"})");
  make(conn(), "task", "w1", R"({"list_uuid":"L2","title":"report"})");
  // At first L2 and w1 are sealed into "Private" together with L. Securing L2 by itself then moves
  // both into "Work", so the tree under L is spread over two vaults when L is deleted.
  secure(private_vault, "list", "L");
  const vault::Vault work = new_vault("Work");
  secure(work, "list", "L2");
  must(mutations::delete_task_list(conn(), id_of(conn(), "lists", "L")));
  EXPECT_EQ(vault_of("L2"), std::nullopt);
  EXPECT_EQ(vault_of("w1"), std::nullopt);
  // Counts what is live in the second vault by its id. A delete that gathered only the blobs of
  // L's own vault would leave two here, for L2 and w1.
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL AND vault_id = " +
                              std::to_string(work.id)),
            0);
}

// The moved task takes its subtask along: two blob creates, then one plain delete that stands for
// the whole subtree. The log order puts the sealed copies ahead of the delete, so a reader of the
// log never finds the tasks gone before their blobs are there.
TEST_F(VaultHookTest, TaskMovedIntoAVaultedListIsSealedWithItsSubtasks) {
  secure(private_vault, "list", "L");
  const auto before = log_end(conn());
  must(mutations::move_task(conn(), id_of(conn(), "tasks", "p1"), id_of(conn(), "lists", "L")));
  EXPECT_EQ(logged_since(conn(), before), "vault_blob create, vault_blob create, task delete");
  EXPECT_EQ(vault_of("p1"), private_vault.id);
  EXPECT_EQ(vault_of("p2"), private_vault.id);
  // Relock keeps nothing of it in the clear, and unlock brings it back.
  ASSERT_EQ(must_ok(relock_vault(conn(), private_vault.uuid)), "ok");
  // Without a filter on deleted_at, 0 means that the rows themselves are gone, not merely marked
  // as deleted.
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM tasks WHERE uuid IN ('p1', 'p2')"), 0);
  ASSERT_TRUE(unlock_vault(conn(), private_vault.uuid, "pw"));
  // Read for p2 and not p1: it shows that the subtask was sealed with its new list. Sealed with
  // the old one, it would come back under "plain" or not at all.
  EXPECT_EQ(text(conn(), "SELECT l.uuid FROM tasks t JOIN lists l ON l.id = t.list_id WHERE t.uuid = 'p2'"), "L");
}

// The way out logs a pair for each of the two tasks, first the plain create and then the delete of
// the blob, so neither task is ever without a copy in the log. The rows take new uuids, and
// resolve_remapped_uuid leads from the old one to the new one.
TEST_F(VaultHookTest, TaskMovedOutOfItsVaultBecomesAPlainRowUnderANewUuid) {
  secure(private_vault, "list", "L");
  const auto before = log_end(conn());
  must(mutations::move_task(conn(), id_of(conn(), "tasks", "t1"), id_of(conn(), "lists", "plain")));
  EXPECT_EQ(logged_since(conn(), before), "task create, vault_blob delete, task create, vault_blob delete");
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM tasks WHERE uuid IN ('t1', 't2')"), 0);
  const std::string moved = resolve_remapped_uuid("t1");
  EXPECT_NE(moved, "t1");
  EXPECT_EQ(text(conn(), "SELECT title FROM tasks WHERE uuid = '" + moved + "'"), "top");
  EXPECT_EQ(vault_of(moved), std::nullopt);
}

// Both tasks keep their uuids, unlike on the way out into the clear, and their blobs are deleted
// from the one vault and created in the other. The plaintext must not pass through the log in
// between, which the last count checks: make logs nothing, so one task create in the log would
// come from the move.
TEST_F(VaultHookTest, MoveAcrossVaultsGoesStraightFromOneToTheOther) {
  secure(private_vault, "list", "L");
  const vault::Vault work = new_vault("Work");
  make(conn(), "list", "W", R"({"name":"Work list"})");
  secure(work, "list", "W");
  const auto before = log_end(conn());
  must(mutations::move_task(conn(), id_of(conn(), "tasks", "t1"), id_of(conn(), "lists", "W")));
  EXPECT_EQ(logged_since(conn(), before),
            "vault_blob delete, vault_blob create, vault_blob delete, vault_blob create, task delete");
  EXPECT_EQ(vault_of("t1"), work.id);
  EXPECT_EQ(vault_of("t2"), work.id);
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM sync_log WHERE entity_type = 'task' AND operation = 'create'"), 0);
}

TEST_F(VaultHookTest, ProjectItemMovedToTheTopOfItsVaultedProjectStaysInTheVault) {
  make(conn(), "project", "PR", R"({"name":"Build"})");
  make(conn(), "project_item", "I1", R"({"project_uuid":"PR","title":"phase"})");
  make(conn(), "project_item", "I2", R"({"parent_uuid":"I1","project_uuid":"PR","title":"step"})");
  secure(private_vault, "project", "PR");
  // The hook runs after a mutation has changed the row. As it is called by hand here, the row is
  // first put into the state that a move to the top would leave it in.
  ASSERT_EQ(conn().execute("UPDATE project_items SET parent_id = NULL WHERE uuid = 'I2'").has_value(), true);
  const auto before = log_end(conn());
  // The value names no parent to look up a vault by. The hook must then go by the project the item
  // belongs to; taking a null parent for "in no vault" would log the move in the clear.
  auto r = vault_reseal_hook(conn(), "project_item", "I2", "update", "move", R"({"parent_uuid":null,"position":0})");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_TRUE(*r);
  EXPECT_EQ(logged_since(conn(), before), "vault_blob update:content");
  EXPECT_EQ(vault_of("I2"), private_vault.id);
}

// A container need not be a list. Securing p1 takes its subtask, and securing the section S takes
// its tasks and their subtasks, while the lists "plain" and L stay in the clear around them.
TEST_F(VaultHookTest, SingleTaskOrSectionIsSealedWithWhatHangsUnderIt) {
  secure(private_vault, "task", "p1");
  EXPECT_EQ(vault_of("p2"), private_vault.id);
  const vault::Vault work = new_vault("Work");
  secure(work, "section", "S");
  EXPECT_EQ(vault_of("S"), work.id);
  EXPECT_EQ(vault_of("t1"), work.id);
  EXPECT_EQ(vault_of("t2"), work.id);
  ASSERT_EQ(must_ok(relock_vault(conn(), work.uuid)), "ok");
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM sections WHERE uuid = 'S'"), 0);
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM tasks WHERE uuid IN ('t1', 't2')"), 0);
  ASSERT_TRUE(unlock_vault(conn(), work.uuid, "pw"));
  // Reached through the subtask's section, so the section and the task must both be back, and
  // linked to each other again, after the unlock.
  EXPECT_EQ(text(conn(), "SELECT s.uuid FROM tasks t JOIN sections s ON s.id = t.section_id WHERE t.uuid = 't2'"),
            "S");
}

// Two ways to meet a closed vault: editing a task already in it, and moving an open task into it.
// Both mutations have to undo their own row changes along with the failure, which the snapshot
// shows, or a change would stay in the plaintext that no blob carries.
TEST_F(VaultHookTest, HookFailureLeavesTheDatabaseAsItWas) {
  secure(private_vault, "list", "L");
  remove_key(private_vault.uuid);  // locked here, from a stale window
  const std::string before = snapshot();
  // The title could be changed as far as the tasks table is concerned, since the row is still
  // there in the clear. The refusal comes from the missing key.
  EXPECT_EQ(error_of(mutations::set_title(conn(), id_of(conn(), "tasks", "t1"), "renamed")),
            "vault 'Private' is locked");
  EXPECT_EQ(error_of(mutations::move_task(conn(), id_of(conn(), "tasks", "p1"), id_of(conn(), "lists", "L"))),
            "vault 'Private' is locked");
  EXPECT_EQ(snapshot(), before);
}

// Database pages are refused both when created under a vaulted page and when moved there. The hook
// is called directly, with the values a mutation would pass.
TEST_F(VaultHookTest, NotePagesRefuseDatabasesInsideAVault) {
  make(conn(), "note_page", "P", R"({"title":"diary"})");
  make(conn(), "note_page", "DB", R"({"kind":"database","title":"table"})");
  secure(private_vault, "note_page", "P");
  // A database page created under the vaulted page.
  make(conn(), "note_page", "DB2", R"({"kind":"database","parent_uuid":"P","title":"t"})");
  // DB2 was planted under P without passing the hook, so it has no blob yet and stands for a row
  // whose create is just being logged.
  auto created = vault_reseal_hook(conn(), "note_page", "DB2", "create", std::nullopt,
                                   R"({"kind":"database","parent_uuid":"P","title":"t"})");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().display(), kDatabaseRefusal);
  // A tree holding a database moved under it.
  auto moved = vault_reseal_hook(conn(), "note_page", "DB", "update", "parent_uuid", R"("P")");
  // The row of DB has no parent in the table here, so the new place can only come from the value,
  // which names P. The move is refused and DB gains no blob.
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().display(), kDatabaseRefusal);
  EXPECT_EQ(vault_of("DB"), std::nullopt);
}

// A container can be taken out only through the vault that holds it: the wrong vault and a list in
// no vault get the same refusal. After the right call the task has a new uuid, so a tag that names
// its task by uuid has to follow.
TEST_F(VaultHookTest, UnsecureRepointsTagsAndRefusesAContainerOfAnotherVault) {
  make(conn(), "note_tag", "T1", R"({"name":"urgent"})");
  make(conn(), "entity_tag", "ET", R"({"entity_kind":"task","entity_uuid":"t1","tag_uuid":"T1"})");
  secure(private_vault, "list", "L");
  const vault::Vault work = new_vault("Work");
  EXPECT_EQ(must_ok(unsecure_container(conn(), work.uuid, "list", "L")), std::string(kNotInVaultRefusal));
  EXPECT_EQ(must_ok(unsecure_container(conn(), private_vault.uuid, "list", "plain")),
            std::string(kNotInVaultRefusal));
  ASSERT_EQ(must_ok(unsecure_container(conn(), private_vault.uuid, "list", "L")), "ok");
  const std::string task = resolve_remapped_uuid("t1");
  // The live tag names the task by its new uuid. The old tag row ET is not rewritten: its delete
  // is logged once, and the live one takes its place.
  EXPECT_EQ(text(conn(), "SELECT entity_uuid FROM entity_tags WHERE deleted_at IS NULL"), task);
  EXPECT_EQ(count(conn(), "SELECT COUNT(*) FROM sync_log WHERE entity_type = 'entity_tag' AND entity_uuid = 'ET' "
                          "AND operation = 'delete'"),
            1);
  EXPECT_EQ(vault_of(task), std::nullopt);
}

// Both directions need the key, one to seal and the other to open. The list "plain" holds no blob,
// yet the second call also answers that the vault is locked and not that the list is not in it.
TEST_F(VaultHookTest, LockedVaultRefusesBothMoves) {
  remove_key(private_vault.uuid);
  EXPECT_EQ(must_ok(secure_container(conn(), private_vault.uuid, "list", "plain")), "vault 'Private' is locked");
  EXPECT_EQ(must_ok(unsecure_from(conn(), private_vault, "list", "plain")), "vault 'Private' is locked");
}

// Splits the joined output of rows or contents at " | " and sorts the parts, so two outputs can be
// compared whatever order their uuids or titles gave them. For example, "b | a " gives the lines
// "a" and "b". An empty text still gives one empty line, and no title may contain the separator
// itself.
std::vector<std::string> sorted_lines(const std::string& joined) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (auto at = joined.find(" | "); at != std::string::npos; at = joined.find(" | ", from)) {
    lines.push_back(joined.substr(from, at - from));
    from = at + 3;
  }
  // What follows the last separator, which the loop above does not reach.
  lines.push_back(joined.substr(from));
  // The road test adds a space at the end so that a uuid in last place can be matched like the
  // others. It is taken off again here, or that line would differ from its twin.
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  // std::includes, used on these lines further down, gives a meaningful answer only for sorted
  // ranges.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Two devices that start from the same rows; one walks the whole road and
// hands every operation to the other as a pull would.
class Device {
 public:
  const Connection& conn() { return db_.conn(); }
  // The page is the number of operations handed over at a time, so a small one splits related
  // operations over several pulls. The default puts everything into one page.
  void push_to(Device& peer, std::size_t page = SIZE_MAX) {
    calyra_app_shared::testing::push_ops(conn(), peer.conn(), page);
  }
  // The live rows of the road, by content: every list, section, task and tag.
  std::string rows() {
    // Parents and tagged rows are named by uuid here, so two devices match only if they agree on
    // the uuids as well as the content. The function contents further down leaves the uuids out.
    return text(conn(),
                "SELECT group_concat(line, ' | ') FROM (SELECT * FROM ("
                "SELECT 'list ' || uuid || ' ' || name AS line FROM lists WHERE deleted_at IS NULL AND id <> 1 UNION ALL "
                "SELECT 'section ' || s.uuid || ' ' || s.name || ' in ' || l.uuid FROM sections s JOIN lists l ON "
                "l.id = s.list_id WHERE s.deleted_at IS NULL UNION ALL "
                "SELECT 'task ' || t.uuid || ' ' || t.title || ' in ' || l.uuid || ' under ' || "
                "COALESCE(p.uuid, '-') || ' section ' || COALESCE(s.uuid, '-') FROM tasks t JOIN lists l ON "
                "l.id = t.list_id LEFT JOIN tasks p ON p.id = t.parent_id LEFT JOIN sections s ON s.id = t.section_id "
                "WHERE t.deleted_at IS NULL UNION ALL "
                "SELECT 'tag ' || nt.name || ' on ' || et.entity_kind || ' ' || et.entity_uuid FROM entity_tags et "
                "JOIN note_tags nt ON nt.id = et.tag_id WHERE et.deleted_at IS NULL) ORDER BY line)");
  }

 private:
  // Each device has a database of its own, but the open keys and the map from old to new uuids
  // belong to the process and are shared by both. A test that wants the other device locked has to
  // remove the key for both.
  calyra_core::testing::TempDb db_;
};

TEST(VaultRoad, SecureEditRelockUnlockUnsecureKeepsEveryRowAndTag) {
  Device a, b;
  // The same creates with the same uuids on both sides stand for two devices that had synced
  // before the test starts.
  for (Device* d : {&a, &b}) {
    make(d->conn(), "list", "L", R"({"name":"Plans"})");
    make(d->conn(), "list", "L2", R"({"name":"Sub","parent_uuid":"L"})");
    make(d->conn(), "section", "S", R"({"list_uuid":"L","name":"Now"})");
    make(d->conn(), "task", "t1", R"({"list_uuid":"L","section_uuid":"S","title":"top"})");
    make(d->conn(), "task", "t2", R"({"list_uuid":"L","parent_uuid":"t1","section_uuid":"S","title":"sub"})");
    make(d->conn(), "task", "t3", R"({"list_uuid":"L2","title":"deep"})");
    make(d->conn(), "note_tag", "T1", R"({"name":"urgent"})");
    make(d->conn(), "entity_tag", "ET", R"({"entity_kind":"task","entity_uuid":"t2","tag_uuid":"T1"})");
  }
  auto created = create_vault(a.conn(), "Road", "pw", {"todo"}, kFast);
  ASSERT_TRUE(created);
  ASSERT_EQ(must_ok(secure_container(a.conn(), created->uuid, "list", "L")), "ok");
  // One edit and one new task while the list is sealed. Both happen in the sub-list L2, so they
  // also show that membership reaches below the container itself.
  must(mutations::set_title(a.conn(), id_of(a.conn(), "tasks", "t3"), "deeper"));
  must(mutations::add_task(a.conn(), id_of(a.conn(), "lists", "L2"), "new one", std::nullopt, std::nullopt));
  ASSERT_TRUE(*vault::vault_id_of_blob(a.conn(), text(a.conn(), "SELECT uuid FROM tasks WHERE title = 'new one'")));
  const std::string added = text(a.conn(), "SELECT uuid FROM tasks WHERE title = 'new one'");
  // The devices share this process's open vaults, so b rebuilds the members.
  a.push_to(b);

  ASSERT_EQ(must_ok(relock_vault(a.conn(), created->uuid)), "ok");
  EXPECT_EQ(count(a.conn(), "SELECT COUNT(*) FROM tasks WHERE uuid IN ('t1', 't2', 't3')"), 0);
  ASSERT_TRUE(unlock_vault(a.conn(), created->uuid, "pw"));
  // Taken after the unlock, so these rows were rebuilt from the blobs, and they still carry the
  // old uuids.
  const std::string unlocked = a.rows();
  ASSERT_EQ(must_ok(unsecure_container(a.conn(), created->uuid, "list", "L")), "ok");
  // With the key gone, the other device cannot open a blob during this pull. It has to build the
  // rows from the plain creates and drop the old ones on the blob deletes.
  remove_key(created->uuid);
  a.push_to(b);

  EXPECT_EQ(a.rows(), b.rows());
  // The same rows as while vaulted, under their new uuids.
  std::string renamed = unlocked + " ";
  for (std::string_view old : {std::string_view("L2"), std::string_view("L"), std::string_view("S"),
                               std::string_view("t1"), std::string_view("t2"), std::string_view("t3"),
                               std::string_view(added)}) {
    // The spaces on both sides make the match cover a whole word: " L " does not touch L2, nor a
    // letter inside a title. In "task t3 deeper in L2 under - section -" the uuids t3 and L2 are
    // replaced, and the rest of the line stays.
    const std::string key = " " + std::string(old) + " ", fresh = " " + resolve_remapped_uuid(old) + " ";
    // The search resumes behind the text just put in, so a replacement is never searched again.
    for (auto at = renamed.find(key); at != std::string::npos; at = renamed.find(key, at + fresh.size())) {
      renamed.replace(at, key.size(), fresh);
    }
  }
  // Compared as sorted lines because the lines begin with their uuids, and new uuids bring them
  // into another order.
  EXPECT_EQ(sorted_lines(renamed), sorted_lines(a.rows() + " "));
  EXPECT_NE(renamed.find("deeper"), std::string::npos);
  EXPECT_NE(renamed.find("new one"), std::string::npos);
  EXPECT_NE(renamed.find("tag urgent on task"), std::string::npos);
  EXPECT_EQ(count(a.conn(), "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count(b.conn(), "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 0);
}

// The tasks a deleted section lets go of are sealed again before the
// section's blob goes, so the other device ungroups them and can drop the
// section's row instead of keeping it for the tasks that still name it.
TEST(VaultRoad, ASectionDeletedInAVaultLeavesTheOtherDeviceToo) {
  Device a, b;
  for (Device* d : {&a, &b}) {
    make(d->conn(), "list", "L", R"({"name":"Plans"})");
    make(d->conn(), "section", "S", R"({"list_uuid":"L","name":"Now"})");
    make(d->conn(), "task", "t1", R"({"list_uuid":"L","section_uuid":"S","title":"top"})");
  }
  auto created = create_vault(a.conn(), "Road", "pw", {"todo"}, kFast);
  ASSERT_TRUE(created);
  ASSERT_EQ(must_ok(secure_container(a.conn(), created->uuid, "list", "L")), "ok");
  a.push_to(b);
  // The section's task t1 stays, but without a section. Only the section is deleted by the user,
  // yet the other device also has to hear of the change to the task.
  must(mutations::delete_section(a.conn(), id_of(a.conn(), "sections", "S")));
  a.push_to(b);
  // Spelled out, not just compared with the first device, so that two devices wrong in the same
  // way do not pass. There is no line for the section, and the task reads "section -".
  EXPECT_EQ(b.rows(), "list L Plans | task t1 top in L under - section -");
  EXPECT_EQ(a.rows(), b.rows());
  remove_key(created->uuid);
}

// The rows of every container family by content alone: each row names its
// parents by their titles, so the same tree under new uuids reads the same.
std::string contents(const Connection& conn) {
  // Identity rests on the titles, so rows of one kind in a tree need different ones for a wrong
  // parent to show. A tag whose row is not live reads "(gone)" instead of dropping out, which lets
  // a test search for lost links. An attachment is compared by its name and size, not by its
  // bytes.
  return text(conn,
              "SELECT group_concat(line, ' | ') FROM (SELECT * FROM ("
              "SELECT 'list ' || l.name || ' in ' || COALESCE(p.name, '-') AS line FROM lists l LEFT JOIN lists p ON "
              "p.id = l.parent_id WHERE l.deleted_at IS NULL AND l.id <> 1 UNION ALL "
              "SELECT 'section ' || s.name || ' in ' || l.name FROM sections s JOIN lists l ON l.id = s.list_id "
              "WHERE s.deleted_at IS NULL UNION ALL "
              "SELECT 'task ' || t.title || ' in ' || l.name || ' under ' || COALESCE(p.title, '-') || ' section ' || "
              "COALESCE(s.name, '-') FROM tasks t JOIN lists l ON l.id = t.list_id LEFT JOIN tasks p ON "
              "p.id = t.parent_id LEFT JOIN sections s ON s.id = t.section_id WHERE t.deleted_at IS NULL UNION ALL "
              "SELECT 'calendar ' || name FROM calendars WHERE deleted_at IS NULL UNION ALL "
              "SELECT 'event ' || e.title || ' in ' || c.name FROM events e JOIN calendars c ON c.id = e.calendar_id "
              "WHERE e.deleted_at IS NULL UNION ALL "
              "SELECT 'project ' || name FROM projects WHERE deleted_at IS NULL UNION ALL "
              "SELECT 'item ' || i.name || ' in ' || p.name || ' under ' || COALESCE(par.name, '-') FROM "
              "project_items i JOIN projects p ON p.id = i.project_id LEFT JOIN project_items par ON "
              "par.id = i.parent_id WHERE i.deleted_at IS NULL UNION ALL "
              "SELECT 'link ' || a.name || ' to ' || b.name || ' lag ' || k.lag_days FROM project_links k JOIN "
              "project_items a ON a.id = k.pred_id JOIN project_items b ON b.id = k.succ_id WHERE k.deleted_at IS "
              "NULL UNION ALL "
              "SELECT 'reading list ' || name FROM reading_lists WHERE deleted_at IS NULL UNION ALL "
              "SELECT 'saved ' || s.title || ' in ' || r.name FROM saved_pages s JOIN reading_lists r ON "
              "r.id = s.reading_list_id WHERE s.deleted_at IS NULL UNION ALL "
              "SELECT 'page ' || n.title || ' under ' || COALESCE(p.title, '-') FROM note_pages n LEFT JOIN "
              "note_pages p ON p.id = n.parent_id WHERE n.deleted_at IS NULL UNION ALL "
              "SELECT 'block ' || b.plain_text || ' on ' || n.title FROM note_blocks b JOIN note_pages n ON "
              "n.id = b.page_id WHERE b.deleted_at IS NULL UNION ALL "
              "SELECT 'attachment ' || a.filename || ' ' || length(a.data) || ' on ' || n.title FROM "
              "note_attachments a JOIN note_pages n ON n.id = a.page_id WHERE a.deleted_at IS NULL UNION ALL "
              "SELECT 'page tag ' || g.name || ' on ' || n.title FROM note_page_tags pt JOIN note_tags g ON "
              "g.id = pt.tag_id JOIN note_pages n ON n.id = pt.page_id WHERE pt.deleted_at IS NULL UNION ALL "
              "SELECT 'tag ' || g.name || ' on ' || et.entity_kind || ' ' || COALESCE((SELECT title FROM tasks WHERE "
              "uuid = et.entity_uuid AND deleted_at IS NULL), (SELECT title FROM events WHERE uuid = et.entity_uuid "
              "AND deleted_at IS NULL), (SELECT title FROM saved_pages WHERE uuid = et.entity_uuid AND deleted_at IS "
              "NULL), (SELECT name FROM project_items WHERE uuid = et.entity_uuid AND deleted_at IS NULL), '(gone)') "
              "FROM entity_tags et JOIN note_tags g ON g.id = et.tag_id WHERE et.deleted_at IS NULL"
              ") ORDER BY line)");
}

// (entity type, uuid, create value), parents first.
using Rows = std::vector<std::array<std::string_view, 3>>;

void make_all(const Connection& conn, const Rows& rows) {
  // Keeps the given order, which the rows depend on, since a child names its parent by uuid.
  for (const auto& [type, uuid, value] : rows) make(conn, type, uuid, value);
}

// A container and the rows it holds. The type and uuid name the row to secure, which also comes
// first in rows. The views point at string literals, so they stay valid for the whole run.
struct Tree {
  std::string_view type;
  std::string_view uuid;
  Rows rows;
};

// Built once and handed out by reference, so tree_of and the tests can keep references into it. A
// new kind of container added here is picked up by the tests that walk the whole table, while
// those that ask for one tree by its type stay as they are.
const std::vector<Tree>& every_container_kind() {
  static const std::vector<Tree> trees{
      {"calendar",
       "C",
       {{"calendar", "C", R"({"name":"Home"})"},
        {"event", "e1", R"({"calendar_uuid":"C","end_at":"2024-05-02 11:00","start_at":"2024-05-02 10:00",)"
                        R"("title":"dentist"})"},
        {"entity_tag", "EE", R"({"entity_kind":"event","entity_uuid":"e1","tag_uuid":"T1"})"}}},
      {"project",
       "PR",
       {{"project", "PR", R"({"name":"Build"})"},
        {"project_item", "I1", R"({"name":"phase","project_uuid":"PR"})"},
        {"project_item", "I2", R"({"name":"step","parent_uuid":"I1","project_uuid":"PR"})"},
        {"project_item", "I3", R"({"name":"finish","project_uuid":"PR"})"},
        {"project_link", "K1", R"({"lag_days":2,"pred_uuid":"I2","succ_uuid":"I3"})"},
        {"entity_tag", "EI", R"({"entity_kind":"project_item","entity_uuid":"I2","tag_uuid":"T1"})"}}},
      {"note_page",
       "N",
       {{"note_page", "N", R"({"title":"diary"})"},
        {"note_page", "N2", R"({"parent_uuid":"N","title":"may"})"},
        {"note_block", "B1", R"({"page_uuid":"N2","plain_text":"dear diary"})"},
        {"note_attachment", "A1", R"({"data_base64":"AAEC","filename":"scan.png","page_uuid":"N2"})"},
        {"note_page_tag", "PT", R"({"page_uuid":"N2","tag_uuid":"T1"})"}}},
      {"reading_list",
       "R",
       {{"reading_list", "R", R"({"name":"Later"})"},
        {"saved_page", "s1", R"({"reading_list_uuid":"R","title":"essay","url":"https://example.org/a"})"},
        {"entity_tag", "ES", R"({"entity_kind":"saved_page","entity_uuid":"s1","tag_uuid":"T1"})"}}},
      {"list",
       "L",
       {{"list", "L", R"({"name":"Plans"})"},
        {"list", "L2", R"({"name":"Sub","parent_uuid":"L"})"},
        {"section", "S", R"({"list_uuid":"L2","name":"Now"})"},
        {"task", "t1", R"({"list_uuid":"L2","section_uuid":"S","title":"top"})"},
        {"task", "t2", R"({"list_uuid":"L2","parent_uuid":"t1","section_uuid":"S","title":"sub"})"},
        {"entity_tag", "ET", R"({"entity_kind":"task","entity_uuid":"t2","tag_uuid":"T1"})"}}},
  };
  return trees;
}

const Tree& tree_of(std::string_view type) {
  const auto& trees = every_container_kind();
  // The type has to be one of the table's, as the found entry is dereferenced directly.
  return *std::find_if(trees.begin(), trees.end(), [&](const Tree& t) { return t.type == type; });
}

struct Planted {
  CreatedVault vault;
  std::string before;  // the rows by content before the move
};

// The tree and the tag its rows carry on both devices, then the tree moved
// into a new vault on `a`; none when that fails.
std::optional<Planted> plant_and_secure(Device& a, Device& b, const Tree& tree) {
  for (Device* d : {&a, &b}) {
    // The tag comes first, because the rows of each tree include one that names T1. It is left
    // outside the vault, being no part of the container.
    make(d->conn(), "note_tag", "T1", R"({"name":"urgent"})");
    make_all(d->conn(), tree.rows);
  }
  // Taken after planting and before the vault exists. As it contains no uuids, it can be compared
  // with the state after the whole trip, when every member has a new one.
  std::string before = contents(a.conn());
  auto created = create_vault(a.conn(), "Road", "pw", {"todo"}, kFast);
  // The vault is left unlocked. The devices share the process's keys, so the other one can read
  // the blobs too when it pulls them, unless the test removes the key first.
  if (!created || must_ok(secure_container(a.conn(), created->uuid, tree.type, tree.uuid)) != "ok") return {};
  return Planted{std::move(*created), std::move(before)};
}

// Every family of container, with every kind of row it holds: sealed whole
// on the way in, and back whole on the way out, under new uuids that every
// row below names, on this device and the other alike.
TEST(VaultRoad, EveryContainerKindGoesInAndComesBackWhole) {
  for (const Tree& tree : every_container_kind()) {
    SCOPED_TRACE(tree.type);
    Device a, b;
    auto planted = plant_and_secure(a, b, tree);
    ASSERT_TRUE(planted);
    const CreatedVault* created = &planted->vault;
    const std::string& before = planted->before;
    for (const auto& [type, uuid, value] : tree.rows) {
      // A row that tags a task, event, item or saved page is not sealed; it stays outside and
      // follows by uuid. A page's tag row has a type of its own and is checked here like the other
      // members.
      if (type == "entity_tag") continue;
      EXPECT_TRUE(*vault::vault_id_of_blob(a.conn(), uuid)) << uuid;
      // Looks at what still waits to be sent for this uuid. A delete may go out in the clear, as
      // it carries no content, but a create or an update waiting here would send the row's
      // plaintext.
      EXPECT_EQ(count(a.conn(), "SELECT COUNT(*) FROM sync_log WHERE synced = 0 AND entity_uuid = '" +
                                    std::string(uuid) + "' AND entity_type <> 'vault_blob' AND operation <> 'delete'"),
                0)
          << uuid;
    }
    a.push_to(b);
    EXPECT_EQ(contents(b.conn()), before);

    // The first device closes and reopens the vault before taking the container out, so what comes
    // out has been through the blobs and is not merely the plaintext that was there all along.
    ASSERT_EQ(must_ok(relock_vault(a.conn(), created->uuid)), "ok");
    ASSERT_TRUE(unlock_vault(a.conn(), created->uuid, "pw"));
    EXPECT_EQ(contents(a.conn()), before);
    ASSERT_EQ(must_ok(unsecure_container(a.conn(), created->uuid, tree.type, tree.uuid)), "ok");
    remove_key(created->uuid);
    a.push_to(b);

    EXPECT_EQ(contents(a.conn()), before);
    EXPECT_EQ(contents(b.conn()), before);
    for (const auto& [type, uuid, value] : tree.rows) {
      if (type == "entity_tag") continue;
      // A uuid without a new one resolves to itself, so this fails for any member that came out
      // under its old name.
      EXPECT_NE(resolve_remapped_uuid(uuid), uuid) << uuid;
    }
    EXPECT_EQ(count(a.conn(), "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 0);
    EXPECT_EQ(count(b.conn(), "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 0);
  }
}

// A vaulted link's edit reaches the other device's plaintext like any other
// member's does.
TEST(VaultRoad, AVaultedLinksLagChangeReachesTheOtherDevice) {
  Device a, b;
  for (Device* d : {&a, &b}) make_all(d->conn(), tree_of("project").rows);
  auto created = create_vault(a.conn(), "Road", "pw", {"todo"}, kFast);
  ASSERT_TRUE(created);
  ASSERT_EQ(must_ok(secure_container(a.conn(), created->uuid, "project", "PR")), "ok");
  a.push_to(b);
  // The other device opens the vault afresh, its link row live.
  ASSERT_EQ(must_ok(relock_vault(b.conn(), created->uuid)), "ok");
  // Besides rebuilding the rows here, this puts the key back for the process. The relock on this
  // device took it away from both, and the edit on the first device just below needs it.
  ASSERT_TRUE(unlock_vault(b.conn(), created->uuid, "pw"));
  const std::string lag = "SELECT CAST(lag_days AS TEXT) FROM project_links WHERE uuid = 'K1' AND deleted_at IS NULL";
  // The planted value, checked first so that the 5 below can only come from the edit.
  ASSERT_EQ(text(b.conn(), lag), "2");
  must(mutations::set_project_link_lag(a.conn(), id_of(a.conn(), "project_links", "K1"), 5));
  a.push_to(b);
  EXPECT_EQ(text(b.conn(), lag), "5");
  remove_key(created->uuid);
}

// An item taken out of its project's vault alone leaves behind the link that
// makes it wait for an item still in the vault; the link must name it by its
// new uuid, or the vault drops it the next time it opens, here and elsewhere.
TEST(VaultRoad, AnItemMovedOutKeepsTheLinkThatWaitsForIt) {
  const Rows rows{{"project", "PR", R"({"name":"Build"})"},
                  {"project_item", "I1", R"({"name":"phase","project_uuid":"PR"})"},
                  {"project_item", "I2", R"({"name":"step","project_uuid":"PR"})"},
                  {"project_link", "K", R"({"lag_days":3,"pred_uuid":"I1","succ_uuid":"I2"})"}};
  Device a, b;
  for (Device* d : {&a, &b}) make_all(d->conn(), rows);
  auto created = create_vault(a.conn(), "Road", "pw", {"todo"}, kFast);
  ASSERT_TRUE(created);
  ASSERT_EQ(must_ok(secure_container(a.conn(), created->uuid, "project", "PR")), "ok");
  a.push_to(b);
  const std::string before = contents(a.conn());
  // Only the item that waits, I2, is taken out. The project, I1 and the link K stay sealed, so K's
  // blob has to be written again with the new uuid of I2.
  ASSERT_EQ(must_ok(unsecure_container(a.conn(), created->uuid, "project_item", "I2")), "ok");
  a.push_to(b);
  // As long as the vault stays open, the link's plaintext row hides a stale blob. Only rebuilding
  // the rows from the blobs shows whether the link still finds its item.
  ASSERT_EQ(must_ok(relock_vault(a.conn(), created->uuid)), "ok");
  ASSERT_TRUE(unlock_vault(a.conn(), created->uuid, "pw"));
  // The line to watch is "link phase to step lag 3". It is missing when the link was dropped, and
  // it names the items by name, so the new uuid makes no difference.
  EXPECT_EQ(contents(a.conn()), before);
  EXPECT_EQ(contents(b.conn()), before);
  remove_key(created->uuid);
}

// A row with what hangs below it moved by the user from its vault straight
// into another vault, then out of both: every row goes along each time, on
// this device and the other, and none is lost when the vaults close.
TEST(VaultRoad, EveryMovableRowGoesAcrossVaultsAndOutWithAllBelowIt) {
  // A row to move, the kind of place it can move to, and the mutation for it. The target's create
  // value has no parent, so the targets stand at the top, and each is of the same type as the
  // tree's container.
  struct Case {
    std::string_view tree;
    std::string_view child;
    std::string_view table;  // of the child and of the targets
    std::string_view target;  // create value of a target, with no parent
    std::function<mutations::MutationResult<void>(const Connection&, std::int64_t, std::int64_t)> move;
  };
  const std::vector<Case> cases{
      {"list", "L2", "lists", R"({"name":"Other"})",
       [](const Connection& c, std::int64_t id, std::int64_t to) { return mutations::move_list_into(c, id, to); }},
      {"list", "t1", "tasks", R"({"name":"Other"})",
       [](const Connection& c, std::int64_t id, std::int64_t to) { return mutations::move_task(c, id, to); }},
      {"note_page", "N2", "note_pages", R"({"title":"Other"})",
       [](const Connection& c, std::int64_t id, std::int64_t to) {
         return mutations::set_note_page_parent(c, id, to);
       }},
      {"reading_list", "s1", "saved_pages", R"({"name":"Other"})",
       [](const Connection& c, std::int64_t id, std::int64_t to) { return mutations::move_saved_page(c, id, to); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    const Tree& tree = tree_of(c.tree);
    // The child and its target share a table for lists and note pages. A task goes into a list and
    // a saved page into a reading list, so for these two the target is looked up elsewhere.
    const std::string target_table = c.table == "tasks" ? "lists" : c.table == "saved_pages" ? "reading_lists"
                                                                                               : std::string(c.table);
    Device a, b;
    for (Device* d : {&a, &b}) {
      make(d->conn(), "note_tag", "T1", R"({"name":"urgent"})");
      make_all(d->conn(), tree.rows);
      // X is sealed into the second vault and P stays in the clear. They carry the same title, so
      // a line reads the same whether the child sits in one or the other.
      make(d->conn(), tree.type, "X", c.target);
      make(d->conn(), tree.type, "P", c.target);
    }
    auto first = create_vault(a.conn(), "First", "pw", {"todo"}, kFast);
    auto second = create_vault(a.conn(), "Second", "pw", {"todo"}, kFast);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(must_ok(secure_container(a.conn(), first->uuid, tree.type, tree.uuid)), "ok");
    ASSERT_EQ(must_ok(secure_container(a.conn(), second->uuid, tree.type, "X")), "ok");
    a.push_to(b);
    // The text itself changes with a move, since lines name their parents, but the number of lines
    // does not. A row lost on the way shows as a smaller count.
    const auto lines = sorted_lines(contents(a.conn())).size();

    must(c.move(a.conn(), id_of(a.conn(), c.table, c.child), id_of(a.conn(), target_table, "X")));
    a.push_to(b);
    EXPECT_EQ(contents(b.conn()), contents(a.conn()));
    EXPECT_EQ(sorted_lines(contents(a.conn())).size(), lines);
    // Closes and reopens the vault the row has left. Its rows are rebuilt from its remaining
    // blobs, and neither these nor the moved ones may be missing afterwards.
    ASSERT_EQ(must_ok(relock_vault(a.conn(), first->uuid)), "ok");
    ASSERT_TRUE(unlock_vault(a.conn(), first->uuid, "pw"));
    EXPECT_EQ(sorted_lines(contents(a.conn())).size(), lines);

    must(c.move(a.conn(), id_of(a.conn(), c.table, c.child), id_of(a.conn(), target_table, "P")));
    a.push_to(b);
    EXPECT_EQ(contents(b.conn()), contents(a.conn()));
    const std::string out = contents(a.conn());
    EXPECT_EQ(sorted_lines(out).size(), lines);
    // Removes the plaintext of both vaults from the first device, leaving what truly lives outside
    // them.
    for (const auto& v : {first->uuid, second->uuid}) ASSERT_EQ(must_ok(relock_vault(a.conn(), v)), "ok");
    // What stays in the open once both vaults close is the moved row's tree
    // and the plain container, all there as they were.
    const auto open = sorted_lines(contents(a.conn()));
    const auto all = sorted_lines(out);
    // Every remaining line must have been there, word for word, before the vaults closed. A moved
    // row that lost its parent, or a tag that now reads "(gone)", would give a line the earlier
    // text does not have.
    EXPECT_TRUE(std::includes(all.begin(), all.end(), open.begin(), open.end()));
    EXPECT_EQ(contents(b.conn()).find("(gone)"), std::string::npos);
    for (const auto& v : {first->uuid, second->uuid}) remove_key(v);
  }
}


// A list moved from one vault straight into another while the other device,
// not yet told, edits one of its tasks: that edit is sealed for the vault
// the list left, so it can never open in the one it is in now. It must not
// take the place of the good blob, or that vault no longer unlocks.
TEST(VaultRoad, AnEditSealedBeforeAMoveAcrossVaultsLeavesTheNewVaultOpenable) {
  Device a, b;
  for (Device* d : {&a, &b}) make_all(d->conn(), tree_of("list").rows);
  auto first = create_vault(a.conn(), "First", "pw", {"todo"}, kFast);
  auto second = create_vault(a.conn(), "Second", "pw", {"todo"}, kFast);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(must_ok(secure_container(a.conn(), first->uuid, "list", "L")), "ok");
  a.push_to(b);
  // Taken before the second move and before the other device's edit. The final comparison with it
  // expects t1 under its old title, so the edit made too late is given up on both devices.
  const std::string moved = contents(a.conn());
  // L is already in the first vault, so this moves it straight into the second. Nothing is pushed
  // yet, and the other device still takes the list for a member of the first.
  ASSERT_EQ(must_ok(secure_container(a.conn(), second->uuid, "list", "L")), "ok");
  must(mutations::set_title(b.conn(), id_of(b.conn(), "tasks", "t1"), "edited on b"));
  // The late edit arrives first, at a device whose blobs already belong to the second vault. Then
  // the move goes the other way, to a device that holds its own later edit under the first vault.
  // Both orders of meeting are covered.
  b.push_to(a);
  a.push_to(b);
  for (Device* d : {&a, &b}) {
    // Opening the vault afresh is the real test, as it has to open every blob in it. The unlock
    // also restores the shared key, so the second round starts like the first.
    ASSERT_EQ(must_ok(relock_vault(d->conn(), second->uuid)), "ok");
    auto opened = unlock_vault(d->conn(), second->uuid, "pw");
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(contents(d->conn()), moved);
  }
  remove_key(first->uuid);
  remove_key(second->uuid);
}

// A container moved out while the other device has it open, its operations
// reaching that device over several pull pages: the rows under the old
// uuids that a page could not take yet, as rows of a later page still hung
// under them, go with those rows, and only the new ones stay.
TEST(VaultRoad, AContainerMovedOutOverSeveralPagesLeavesNoOldRowBehind) {
  for (const Tree& tree : every_container_kind()) {
    SCOPED_TRACE(tree.type);
    Device a, b;
    const auto planted = plant_and_secure(a, b, tree);
    ASSERT_TRUE(planted);
    a.push_to(b);
    ASSERT_EQ(must_ok(unsecure_container(a.conn(), planted->vault.uuid, tree.type, tree.uuid)), "ok");
    // At three operations a page, the creates of the new rows and the deletes of the old blobs are
    // spread over several pulls. The vault is still open, so the other device holds rows under the
    // old uuids that have to go.
    a.push_to(b, 3);
    EXPECT_EQ(contents(b.conn()), planted->before);
    for (const auto& [type, uuid, value] : tree.rows) {
      if (type == "entity_tag") continue;
      // The table is derived from the type, so the check follows the trees without a list of its
      // own.
      const std::string table(*calyra_core::history::table_for_entity_type(type));
      // Counts deleted rows too, so an old row merely marked as deleted would fail here. The
      // comparison above could not see it, as contents reads live rows only.
      EXPECT_EQ(count(b.conn(), "SELECT COUNT(*) FROM " + table + " WHERE uuid = '" + std::string(uuid) + "'"), 0)
          << uuid;
    }
    remove_key(planted->vault.uuid);
  }
}

// Two devices that move two rows under each other at the same time leave
// their parent links in a loop once each has the other's move. A container
// with such a loop in it, moved out of its vault: every row comes back in
// the clear, here and on the other device, whether that one holds the vault
// open, has never opened it or has locked it again; the loop is broken where
// every reader of the tree already breaks it (its row with the smallest
// uuid goes to the top), and both devices show that same tree.
TEST(VaultRoad, AContainerWithAParentLoopInItComesOutWholeOnBothDevices) {
  // The container to move in and out, its rows, the two of them to be put under each other, and
  // the operation that does so. In move, "%s" is where the uuid of the new parent goes.
  struct Case {
    std::string_view type, uuid;
    Rows rows;
    calyra_app_shared::testing::ParentMove move;
    std::string_view first, second;  // the rows moved under each other
    std::string_view after;          // contents on both devices once moved out
  };
  const Rows lists{{"list", "A", R"({"name":"zebraa"})"},
                   {"list", "B", R"({"name":"zebrab"})"},
                   {"task", "T", R"({"list_uuid":"B","title":"zebratask"})"}};
  const Rows pages{{"note_page", "A", R"({"title":"zebraa"})"},
                   {"note_page", "B", R"({"title":"zebrab"})"},
                   {"note_block", "K", R"({"page_uuid":"B","plain_text":"zebrablock"})"}};
  // A has the smaller uuid, so A stands at the top and B under it, whichever of the two the
  // container was taken out from.
  const std::string_view list_tree =
      "list zebraa in - | list zebrab in zebraa | task zebratask in zebrab under - section -";
  const std::string_view page_tree = "block zebrablock on zebrab | page zebraa under - | page zebrab under zebraa";
  // Each container moved out both from the row where its loop breaks and
  // from the other one.
  const std::vector<Case> cases{
      {"list", "A", lists, {"list", "parent_uuid", R"("%s")"}, "A", "B", list_tree},
      {"list", "B", lists, {"list", "parent_uuid", R"("%s")"}, "A", "B", list_tree},
      {"note_page", "A", pages, {"note_page", "parent_uuid", R"("%s")"}, "A", "B", page_tree},
      {"note_page", "B", pages, {"note_page", "parent_uuid", R"("%s")"}, "A", "B", page_tree},
      // A subtask of the loop sorts before the rows of the loop.
      {"list",
       "L",
       {{"list", "L", R"({"name":"zebralist"})"},
        {"task", "TA", R"({"list_uuid":"L","title":"zebraa"})"},
        {"task", "TB", R"({"list_uuid":"L","title":"zebrab"})"},
        {"task", "T0", R"({"list_uuid":"L","parent_uuid":"TB","title":"zebrasub"})"}},
       {"task", "move_into", R"({"parent_uuid":"%s","position":1000})"},
       "TA",
       "TB",
       "list zebralist in - | task zebraa in zebralist under - section - | task zebrab in zebralist under zebraa "
       "section - | task zebrasub in zebralist under zebrab section -"},
      // So does an item below it, between the rows of the loop.
      {"project",
       "J",
       {{"project", "J", R"({"name":"zebraproject"})"},
        {"project_item", "A", R"({"name":"zebraa","project_uuid":"J"})"},
        {"project_item", "B", R"({"name":"zebrab","project_uuid":"J"})"},
        {"project_item", "A0", R"({"name":"zebrasub","parent_uuid":"B","project_uuid":"J"})"},
        {"project_item", "D", R"({"name":"zebratop","project_uuid":"J"})"}},
       {"project_item", "move", R"({"parent_uuid":"%s","position":1000})"},
       "A",
       "B",
       "item zebraa in zebraproject under - | item zebrab in zebraproject under zebraa | item zebrasub in "
       "zebraproject under zebrab | item zebratop in zebraproject under - | project zebraproject"},
  };
  // What the other device does with the vault while the container is in it.
  enum class Other { KeepsItOpen, NeverOpensIt, LocksItAgain };
  // Six containers, each with three behaviours of the other device, make eighteen runs. Each run
  // gets fresh databases, as a loop and its repair change the rows for good.
  for (const Case& c : cases) {
    for (Other other : {Other::KeepsItOpen, Other::NeverOpensIt, Other::LocksItAgain}) {
      SCOPED_TRACE(std::string(c.type) + " " + std::string(c.uuid) + ", the other device " +
                   (other == Other::KeepsItOpen ? "keeps it open" : other == Other::NeverOpensIt ? "never opens it"
                                                                                                  : "locks it again"));
      Device a, b;
      for (Device* d : {&a, &b}) {
        make_all(d->conn(), c.rows);
        calyra_app_shared::testing::make_parent_loop(d->conn(), c.move, c.first, c.second);
      }
      const auto before = sorted_lines(contents(a.conn())).size();
      // One line for each planted row, even for those in the loop. This makes sure that contents
      // itself loses nothing to the loop, so a missing line later on is the vault's doing.
      ASSERT_EQ(before, c.rows.size());
      auto created = create_vault(a.conn(), "Road", "pw", {"todo"}, kFast);
      ASSERT_TRUE(created);
      ASSERT_EQ(must_ok(secure_container(a.conn(), created->uuid, c.type, c.uuid)), "ok");
      // The key goes before the first push, so the other device receives blobs it cannot open and
      // never builds rows from them.
      if (other == Other::NeverOpensIt) remove_key(created->uuid);
      a.push_to(b);
      if (other == Other::LocksItAgain) {
        ASSERT_EQ(must_ok(relock_vault(b.conn(), created->uuid)), "ok");
      }
      // This device still holds it open.
      remember_key(created->uuid, created->key);
      ASSERT_EQ(must_ok(unsecure_container(a.conn(), created->uuid, c.type, c.uuid)), "ok");
      // The second push has to find the vault closed on a device that never opened it or locked it
      // again. Where the device keeps it open, the key stays until after the push.
      if (other != Other::KeepsItOpen) remove_key(created->uuid);
      a.push_to(b);
      remove_key(created->uuid);

      EXPECT_EQ(contents(a.conn()), c.after) << "here";
      EXPECT_EQ(contents(b.conn()), c.after) << "on the other device";
      for (Device* d : {&a, &b}) {
        EXPECT_EQ(count(d->conn(), "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 0);
      }
    }
  }
}

// Each run of pulled blob deletes takes along the rows of blobs tombstoned
// before. A tombstone whose row went long ago (a member deleted or moved
// out months before) has nothing left to take, and is not handed to the
// purges: handed to every run, a page of blob edits and deletes in turn
// cost one pass over all of them per run, minutes for a device offline
// that long. One whose row is still here goes as before.
TEST(VaultRoad, PulledBlobDeletesHandThePurgeOnlyTombstonesThatStillHoldARow) {
  Device d;
  auto created = create_vault(d.conn(), "Road", "pw", {"todo"}, kFast);
  ASSERT_TRUE(created);
  make(d.conn(), "list", "held", R"({"name":"Held"})");
  // One byte is enough for a sealed value, since each blob is turned into a tombstone right after
  // it is stored.
  const std::uint8_t sealed = 1;
  // Makes twenty-one tombstones: "rowless-0" to "rowless-19" have no row behind them, and the last
  // one, "held", belongs to the list planted above.
  for (int i = 0; i <= 20; ++i) {
    const std::string uuid = i == 20 ? std::string("held") : "rowless-" + std::to_string(i);
    ASSERT_TRUE(vault::upsert_blob(d.conn(), uuid, created->id, std::span(&sealed, 1), kOpTime));
    ASSERT_TRUE(vault::tombstone_blob(d.conn(), uuid, kOpTime));
  }
  std::vector<calyra_sync::SyncOperation> page;
  // The updates split the three deletes into three separate runs, which is what makes the cost of
  // each run visible. None of these uuids has a row, so what the purges take comes from the
  // earlier tombstones.
  for (const auto& [uuid, kind] : {std::pair{"d1", calyra_sync::OpKind::Delete}, {"u1", calyra_sync::OpKind::Update},
                                   {"d2", calyra_sync::OpKind::Delete}, {"u2", calyra_sync::OpKind::Update},
                                   {"d3", calyra_sync::OpKind::Delete}}) {
    calyra_sync::SyncOperation op;
    op.entity_type = calyra_sync::EntityType::VaultBlob;
    op.entity_uuid = uuid;
    op.operation = kind;
    page.push_back(std::move(op));
  }
  // What the trace callback has seen: the purge statements run, and how often a rowless tombstone
  // was named in them.
  struct Handed {
    int purges = 0;
    int rowless = 0;
  } handed;
  // SQLite takes a plain function pointer, so the lambda captures nothing and reaches its counters
  // through the context pointer.
  auto on_statement = [](unsigned, void* context, void* stmt, void*) -> int {
    auto& seen = *static_cast<Handed*>(context);
    // The expanded text has the bound values filled in, without which the uuids handed to a purge
    // would not show. It is null when memory runs out, and otherwise belongs to the caller, who
    // frees it once the view into it is no longer used.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
    std::string_view text = sql ? sql : "";
    // Purges are recognised by the way their SQL begins. If that wording changes, no purge is
    // counted and the expectation of three fails, so the test cannot pass by seeing nothing.
    if (text.starts_with("WITH RECURSIVE purged(")) {
      ++seen.purges;
      for (auto at = text.find("rowless-"); at != std::string_view::npos; at = text.find("rowless-", at + 1)) {
        ++seen.rowless;
      }
    }
    sqlite3_free(sql);
    return 0;
  };
  sqlite3_trace_v2(d.conn().handle(), SQLITE_TRACE_STMT, on_statement, &handed);
  auto done = rehydrate_after_pull(d.conn(), page);
  // Tracing ends before the checks, so their own queries do not reach the callback, and before the
  // counters it points to go out of scope.
  sqlite3_trace_v2(d.conn().handle(), 0, nullptr, nullptr);
  ASSERT_TRUE(done) << done.error().display();
  // One purge for each of the three runs of deletes. A purge that named the old tombstones every
  // time would raise the count of rowless names to twenty or more for each run.
  EXPECT_EQ(handed.purges, 3);
  EXPECT_EQ(handed.rowless, 0);
  // Shows that the filter does not go too far: the tombstone that still had a row was handed over,
  // and its list is gone from the table.
  EXPECT_EQ(count(d.conn(), "SELECT COUNT(*) FROM lists WHERE uuid = 'held'"), 0);
  remove_key(created->uuid);
}

}  // namespace
}  // namespace calyra_app_shared::vaults
