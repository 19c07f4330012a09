// Replaying vault members as create operations, and purging their plaintext.
#include <gtest/gtest.h>

#include "calyra_sync_engine/dispatcher.h"
#include "calyra_sync_engine/vault/purge.h"
#include "calyra_sync_engine/vault/replay.h"
#include "support/apply_fixture.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
using vault::CreateOp;

class VaultReplay : public ::testing::Test {
 protected:
  void make(std::string_view type, std::string_view uuid, std::string_view value) {
    auto r = apply_remote_operation(db.conn(), type, uuid, "create", std::nullopt, value, kT0);
    ASSERT_TRUE(r && *r == OpOutcome::Applied) << type << " " << uuid;
  }
  // A vault "V" (id 1) whose blobs carry `members` (uuid, live or not).
  void vault_of(std::initializer_list<std::pair<const char*, bool>> members, std::string_view vault = "V") {
    db.exec("INSERT OR IGNORE INTO vaults (uuid) VALUES ('" + std::string(vault) + "')");
    for (auto [uuid, live] : members) {
      db.exec("INSERT INTO vault_blobs (uuid, vault_id, ciphertext, deleted_at) SELECT '" + std::string(uuid) +
              "', id, X'01', " + (live ? "NULL" : "'x'") + " FROM vaults WHERE uuid = '" + std::string(vault) + "'");
    }
  }
  std::string uuids(std::string_view table) {
    const SqlValue v =
        db.cell("SELECT group_concat(uuid, ',') FROM (SELECT uuid FROM " + std::string(table) + " ORDER BY uuid)");
    return v.text() ? *v.text() : "";
  }
  std::string fk_faults() {
    const SqlValue v = db.cell("SELECT COUNT(*) FROM pragma_foreign_key_check");
    return v.integer() ? std::to_string(*v.integer()) : "?";
  }
  ApplyDb db;
};

TEST_F(VaultReplay, MembersInAnyOrderArePlacedInRepeatedPasses) {
  const std::vector<CreateOp> ops = {
      {"task", "t-sub", R"({"list_uuid":"L","parent_uuid":"t-top","title":"sub"})", kT1.data()},
      {"task", "t-top", R"({"list_uuid":"L","section_uuid":"S","title":"top"})", kT1.data()},
      {"section", "S", R"({"list_uuid":"L","name":"Now"})", kT1.data()},
      {"list", "L", R"({"name":"Plans","parent_uuid":"L-top"})", kT1.data()},
      {"list", "L-top", R"({"name":"Top"})", kT1.data()},
      {"note_block", "b", R"({"page_uuid":"p-child","plain_text":"x"})", kT2.data()},
      {"note_page", "p-child", R"({"parent_uuid":"p-root","title":"child"})", kT2.data()},
      {"note_page", "p-root", R"({"title":"root"})", kT2.data()},
  };
  auto r = vault::hydrate_entities(db.conn(), ops);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->live, ops.size());
  EXPECT_TRUE(r->unplaced.empty());
  EXPECT_EQ(db.row("SELECT t.updated_at, p.uuid, s.uuid, l.uuid FROM tasks t JOIN tasks p ON p.id = t.parent_id "
                   "JOIN lists l ON l.id = t.list_id LEFT JOIN sections s ON s.id = p.section_id "
                   "WHERE t.uuid = 't-sub'"),
            (SqlRow{SqlValue(kT1), SqlValue("t-top"), SqlValue("S"), SqlValue("L")}));
  EXPECT_EQ(db.cell("SELECT p.uuid FROM note_blocks b JOIN note_pages p ON p.id = b.page_id"), SqlValue("p-child"));
  // Replayed again, everything is already live: counted, nothing written.
  auto again = vault::hydrate_entities(db.conn(), ops);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->live, ops.size());
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM tasks WHERE uuid LIKE 't-%'"), 2);
}

TEST_F(VaultReplay, MembersThatCannotBePlacedAreReportedNotCounted) {
  const std::vector<CreateOp> ops = {
      {"task", "orphan", R"({"list_uuid":"never","title":"x"})", kT1.data()},
      {"entity_tag", "et", R"({"entity_kind":"task","entity_uuid":"orphan","tag_uuid":"t"})", kT1.data()},
      {"vault", "v", "{}", kT1.data()},
      {"list", "L", R"({"name":"ok"})", kT1.data()},
      {"section", "dead", R"({"list_uuid":"L","name":"gone","deleted_at":"2024-01-01 00:00:00"})", kT1.data()},
      {"", "empty-type", "null", kT1.data()},
  };
  auto r = vault::hydrate_entities(db.conn(), ops);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->live, 1u);
  EXPECT_EQ(r->unplaced, (std::vector<std::string>{"orphan", "et", "v", "dead", "empty-type"}));
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM vaults"), 0);
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM entity_tags"), 0);
}

TEST_F(VaultReplay, AnApplierErrorEndsTheReplay) {
  const std::vector<CreateOp> ops = {
      {"list", "L", R"({"name":"first"})", kT1.data()},
      {"list", "bad", "{", kT1.data()},
      {"list", "after", R"({"name":"never"})", kT1.data()},
  };
  auto r = vault::hydrate_entities(db.conn(), ops);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), calyra_core::EngineError::Kind::InvalidArgument);
  EXPECT_EQ(uuids("lists WHERE uuid <> (SELECT uuid FROM lists WHERE id = 1)"), "L");
  auto empty = vault::hydrate_entities(db.conn(), std::span<const CreateOp>());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->live, 0u);
}

TEST_F(VaultReplay, PurgeRemovesEveryMemberChildrenFirstWithForeignKeysOn) {
  make("list", "L", R"({"name":"Plans"})");
  make("list", "L-sub", R"({"name":"Sub","parent_uuid":"L"})");
  make("section", "S", R"({"list_uuid":"L-sub"})");
  make("task", "t1", R"({"list_uuid":"L-sub","section_uuid":"S"})");
  make("task", "t2", R"({"list_uuid":"L-sub","parent_uuid":"t1"})");
  make("calendar", "C", R"({"name":"Cal"})");
  make("event", "E", R"({"calendar_uuid":"C","start_at":"a","end_at":"b"})");
  make("project", "P", R"({"name":"Pr"})");
  make("project_item", "I1", R"({"project_uuid":"P"})");
  make("project_item", "I2", R"({"project_uuid":"P","parent_uuid":"I1"})");
  make("project_link", "K", R"({"pred_uuid":"I1","succ_uuid":"I2"})");
  make("reading_list", "R", R"({"name":"Later"})");
  make("saved_page", "SP", R"({"reading_list_uuid":"R","url":"u"})");
  make("note_page", "NP", R"({"title":"p"})");
  make("note_page", "NP2", R"({"title":"c","parent_uuid":"NP"})");
  make("note_block", "NB", R"({"page_uuid":"NP2"})");
  make("note_tag", "TG", R"({"name":"tag"})");
  make("note_page_tag", "PT", R"({"page_uuid":"NP","tag_uuid":"TG"})");
  make("note_attachment", "NA", R"({"page_uuid":"NP","mime":"text/plain","data_base64":"AA=="})");
  // A row outside the vault that shares nothing with it.
  make("list", "other", R"({"name":"Other"})");
  make("task", "free", R"({"list_uuid":"other"})");
  vault_of({{"L", true}, {"L-sub", true}, {"S", true}, {"t1", true}, {"t2", false}, {"C", true}, {"E", true},
            {"P", true}, {"I1", true}, {"I2", true}, {"K", true}, {"R", true}, {"SP", true}, {"NP", true},
            {"NP2", true}, {"NB", true}, {"PT", true}, {"NA", true}});
  ASSERT_TRUE(vault::purge_vault_member_rows(db.conn(), std::string_view("V")));
  for (const char* table : {"tasks", "sections", "saved_pages", "reading_lists", "events", "calendars",
                            "project_links", "project_items", "projects", "note_page_tags", "note_attachments",
                            "note_blocks", "note_pages"}) {
    EXPECT_EQ(uuids(table), std::string(std::string_view(table) == "tasks" ? "free" : "")) << table;
  }
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM lists WHERE uuid IN ('L', 'L-sub')"), 0);
  EXPECT_EQ(uuids("note_tags"), "TG");
  EXPECT_EQ(fk_faults(), "0");
}

// Rows that are no members never go with a member: a task of no vault in a
// member's section, a child list that is no member, a note database on a
// member page. Their members stay, with everything above them.
TEST_F(VaultReplay, PurgeNeverCascadesIntoRowsThatAreNotMembers) {
  make("list", "L", R"({"name":"Vaulted"})");
  make("section", "S", R"({"list_uuid":"L"})");
  make("task", "t-in", R"({"list_uuid":"L","section_uuid":"S"})");
  make("list", "L2", R"({"name":"Also vaulted"})");
  make("section", "S2", R"({"list_uuid":"L2"})");
  make("task", "stranger", R"({"list_uuid":"L","section_uuid":"S2"})");
  make("list", "child", R"({"name":"Not in the vault","parent_uuid":"L2"})");
  make("note_page", "NP", R"({"title":"p"})");
  make("note_block", "NB", R"({"page_uuid":"NP"})");
  make("note_db_table", "DB", R"({"page_uuid":"NP","name":"t"})");
  vault_of({{"L", true}, {"S", true}, {"t-in", true}, {"L2", true}, {"S2", true}, {"NP", true}, {"NB", true}});
  ASSERT_TRUE(vault::purge_vault_member_rows(db.conn(), std::nullopt));
  // "stranger" holds S2 and L; "child" holds L2; the database holds NP.
  EXPECT_EQ(uuids("tasks"), "stranger");
  EXPECT_EQ(uuids("sections"), "S2");
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM lists WHERE uuid IN ('L', 'L2', 'child')"), 3);
  EXPECT_EQ(uuids("note_pages"), "NP");
  EXPECT_EQ(uuids("note_blocks"), "");
  EXPECT_EQ(uuids("note_db_tables"), "DB");
  EXPECT_EQ(fk_faults(), "0");
}

// Rows deleted before their container was secured are no members (only
// live rows are sealed), yet they still refer to it: they go with it, or a
// locked vault would keep the container's row, its name and title in the
// clear, for as long as one deleted task, block or item lay under it. A
// deleted row that a live row of no vault still refers to stays, as any
// row that is not purged keeps what it refers to.
TEST_F(VaultReplay, PurgeTakesTheDeletedRowsUnderItsMembersAlong) {
  make("list", "L", R"({"name":"Plans"})");
  make("section", "S-gone", R"({"list_uuid":"L"})");
  make("task", "t-gone", R"({"list_uuid":"L"})");
  make("task", "t-gone-sub", R"({"list_uuid":"L","parent_uuid":"t-gone"})");
  make("list", "L-gone", R"({"name":"Sub","parent_uuid":"L"})");
  make("task", "t-in-gone", R"({"list_uuid":"L-gone"})");
  make("note_page", "NP", R"({"title":"p"})");
  make("note_block", "NB-gone", R"({"page_uuid":"NP"})");
  make("note_page", "NP-gone", R"({"title":"c","parent_uuid":"NP"})");
  make("note_block", "NB-in-gone", R"({"page_uuid":"NP-gone"})");
  // A note database deleted under the page: its tables, fields, rows and
  // views are deleted with it, and go too.
  make("note_page", "DB-gone", R"({"title":"d","parent_uuid":"NP","kind":"database"})");
  make("note_db_table", "T-gone", R"({"page_uuid":"DB-gone","name":"t"})");
  make("note_db_field", "F-gone", R"({"table_uuid":"T-gone","name":"f"})");
  make("note_db_row", "W-gone", R"({"table_uuid":"T-gone"})");
  make("note_db_view", "V-gone", R"({"page_uuid":"DB-gone","name":"v"})");
  make("project", "P", R"({"name":"Pr"})");
  make("project_item", "I-gone", R"({"project_uuid":"P"})");
  make("calendar", "C", R"({"name":"Cal"})");
  make("event", "E-gone", R"({"calendar_uuid":"C","start_at":"a","end_at":"b"})");
  make("reading_list", "R", R"({"name":"Later"})");
  make("saved_page", "SP-gone", R"({"reading_list_uuid":"R","url":"u"})");
  // A deleted task that a live task of no vault hangs under: both stay, and
  // so does their list.
  make("list", "L2", R"({"name":"Held"})");
  make("task", "t2-gone", R"({"list_uuid":"L2"})");
  make("task", "stranger", R"({"list_uuid":"L2","parent_uuid":"t2-gone"})");
  // So does a deleted note database table that still holds a live row.
  make("note_page", "NP3", R"({"title":"p3"})");
  make("note_page", "DB3-gone", R"({"title":"d3","parent_uuid":"NP3","kind":"database"})");
  make("note_db_table", "T3-gone", R"({"page_uuid":"DB3-gone","name":"t"})");
  make("note_db_row", "W3", R"({"table_uuid":"T3-gone"})");
  for (const char* table : {"tasks", "sections", "lists", "note_pages", "note_blocks", "project_items", "events",
                            "saved_pages", "note_db_tables", "note_db_fields", "note_db_rows", "note_db_views"}) {
    db.exec("UPDATE " + std::string(table) + " SET deleted_at = 'x' WHERE uuid LIKE '%-gone%'");
  }
  vault_of({{"L", true}, {"NP", true}, {"P", true}, {"C", true}, {"R", true}, {"L2", true}, {"NP3", true}});
  ASSERT_TRUE(vault::purge_vault_member_rows(db.conn(), std::string_view("V")));
  EXPECT_EQ(uuids("tasks"), "stranger,t2-gone");
  EXPECT_EQ(uuids("note_pages"), "DB3-gone,NP3");
  EXPECT_EQ(uuids("note_db_tables"), "T3-gone");
  EXPECT_EQ(uuids("note_db_rows"), "W3");
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM lists WHERE uuid IN ('L', 'L-gone')"), 0);
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM lists WHERE uuid = 'L2'"), 1);
  for (const char* table : {"sections", "note_blocks", "project_items", "projects", "events", "calendars",
                            "saved_pages", "reading_lists", "note_db_fields", "note_db_views"}) {
    EXPECT_EQ(uuids(table), "") << table;
  }
  EXPECT_EQ(fk_faults(), "0");
}

TEST_F(VaultReplay, PurgesBySetAndByUuid) {
  make("note_page", "A", R"({"title":"a"})");
  make("note_page", "B", R"({"title":"b","parent_uuid":"A"})");
  make("note_page", "X", R"({"title":"x"})");
  vault_of({{"A", true}, {"B", true}}, "V");
  vault_of({{"X", false}}, "W");
  // One uuid: a page with a child stays, a leaf goes.
  ASSERT_TRUE(vault::purge_entity_uuid(db.conn(), std::string_view("A")));
  EXPECT_EQ(uuids("note_pages"), "A,B,X");
  // Several at once, whatever their order.
  const std::vector<std::string> both = {"A", "B"};
  ASSERT_TRUE(vault::purge_entity_uuids(db.conn(), both));
  EXPECT_EQ(uuids("note_pages"), "X");
  // Another vault's tombstoned blob is a member too.
  ASSERT_TRUE(vault::purge_vault_member_rows(db.conn(), std::string_view("V")));
  EXPECT_EQ(uuids("note_pages"), "X");
  ASSERT_TRUE(vault::purge_vault_member_rows(db.conn(), std::string_view("W")));
  EXPECT_EQ(uuids("note_pages"), "");
}

}  // namespace
}  // namespace calyra_sync_engine
