// Which tables a vault snapshot covers, the parents create payloads name and
// the queries that list a container's members.
#include <gtest/gtest.h>

#include "calyra_core/history.h"
#include "calyra_core/parse.h"
#include "calyra_core/vault_members.h"
#include "support/temp_db.h"

using namespace calyra_core;
using namespace calyra_core::vault_members;
using calyra_core::testing::TempDb;

namespace {

// The uuids `container_type`'s queries list for `uuid`, as "type:uuid" in
// the order the vaults collect them.
std::vector<std::string> members(const sql::Connection& conn, std::string_view container_type,
                                 std::string_view uuid) {
  std::vector<std::string> out;
  for (const auto& [type, query] : container_member_queries(container_type)) {
    auto rows = conn.query_map(query, {uuid}, [](const sql::Row& r) { return r.get<std::string>(0); });
    // EXPECT rather than ASSERT, because a fatal assertion returns void and this function returns
    // a vector; a failed query is recorded and the loop goes on. The streamed error() is evaluated
    // only when the check fails, so it is not read from a successful result.
    EXPECT_TRUE(rows) << type << ": " << rows.error().display();
    if (!rows) continue;
    for (const auto& u : *rows) out.push_back(type + ":" + u);
  }
  return out;
}

std::vector<std::string> types_of(std::string_view container_type) {
  std::vector<std::string> out;
  for (const auto& q : container_member_queries(container_type)) out.push_back(q.first);
  return out;
}

}  // namespace

TEST(VaultMembers, SnapshotTablesCoverThePlanningAndNoteTypes) {
  const char* covered[] = {"task", "list", "section", "event", "calendar", "project", "project_item",
                           "project_link", "reading_list", "saved_page", "note_page", "note_block",
                           "note_tag", "note_page_tag", "note_attachment"};
  // Compares against the history module's own mapping, so a type whose table differs between the
  // two fails here.
  for (const char* type : covered) {
    EXPECT_EQ(snapshot_table_for(type), history::table_for_entity_type(type)) << type;
  }
  // Lookup is by exact name: "Task" differs from "task" by case alone and, like the empty string,
  // gives nothing.
  for (const char* other : {"email_message", "Task", "vault", "vault_blob", "note_db_row", "entity_tag", ""}) {
    EXPECT_EQ(snapshot_table_for(other), std::nullopt) << other;
  }
}

TEST(VaultMembers, ParentOfACreatePayload) {
  struct Case {
    const char* type;
    const char* payload;
    std::optional<std::string> parent;
  };
  const Case cases[] = {
      {"task", R"({"list_uuid":"L"})", "L"},
      {"task", R"({"list_uuid":5})", std::nullopt},
      {"section", R"({"list_uuid":"L"})", "L"},
      {"list", R"({"parent_uuid":"L0"})", "L0"},
      {"note_page", R"({"parent_uuid":"N0"})", "N0"},
      {"event", R"({"calendar_uuid":"C"})", "C"},
      {"saved_page", R"({"reading_list_uuid":"R"})", "R"},
      {"note_block", R"({"page_uuid":"N"})", "N"},
      {"note_page_tag", R"({"page_uuid":"N"})", "N"},
      {"note_attachment", R"({"page_uuid":"N"})", "N"},
      {"project_item", R"({"parent_uuid":null,"project_uuid":"P"})", "P"},
      {"project_item", R"({"parent_uuid":"I","project_uuid":"P"})", "I"},
      {"project_item", R"({})", std::nullopt},
      {"project_link", R"({"pred_uuid":"I"})", "I"},
      {"calendar", R"({"parent_uuid":"X"})", std::nullopt},
      {"Task", R"({"list_uuid":"L"})", std::nullopt},
      {"task", R"(["list_uuid"])", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parent_uuid_of(c.type, parse::Json::parse(c.payload)), c.parent) << c.type << " " << c.payload;
  }
}

// Each container's own type comes first, so it is collected ahead of its members. A type that can
// be a member but not a container, such as section or task, has no queries, and the match is
// case-sensitive.
TEST(VaultMembers, QueriesPerContainerType) {
  using V = std::vector<std::string>;
  EXPECT_EQ(types_of("list"), (V{"list", "section", "task"}));
  EXPECT_EQ(types_of("project"), (V{"project", "project_item", "project_link"}));
  EXPECT_EQ(types_of("calendar"), (V{"calendar", "event"}));
  EXPECT_EQ(types_of("note_page"), (V{"note_page", "note_block", "note_attachment", "note_page_tag"}));
  EXPECT_EQ(types_of("reading_list"), (V{"reading_list", "saved_page"}));
  for (const char* other : {"section", "task", "List", "vault"}) EXPECT_TRUE(types_of(other).empty()) << other;
}

TEST(VaultMembers, ListMembersComeParentsFirstAndLiveOnly) {
  TempDb db;
  auto& c = db.conn();
  ASSERT_TRUE(c.execute_batch(R"sql(
    INSERT INTO lists (id, name, uuid) VALUES (10, 'top', 'l-top');
    INSERT INTO lists (id, name, uuid, parent_id) VALUES (11, 'sub', 'a-sub', 10);
    INSERT INTO lists (id, name, uuid, parent_id, deleted_at) VALUES (12, 'gone', 'b-gone', 10, 'x');
    INSERT INTO lists (id, name, uuid, parent_id) VALUES (13, 'under gone', 'c-under', 12);
    INSERT INTO sections (list_id, name, uuid) VALUES (11, 's', 's-sub'), (13, 's', 's-under');
    INSERT INTO tasks (id, list_id, title, uuid) VALUES (20, 10, 'parent', 'z-parent');
    INSERT INTO tasks (id, list_id, title, uuid, parent_id) VALUES (21, 11, 'child', 'a-child', 20);
    INSERT INTO tasks (id, list_id, title, uuid) VALUES (22, 13, 'hidden', 'h-hidden');
  )sql"));
  // The walk takes lists 10 and 11. List 12 is deleted and so cuts off list 13, which is live
  // itself, along with s-under and h-hidden. Order follows the tree and not the uuids: l-top
  // precedes a-sub, and z-parent precedes a-child, though the child task sits in another list than
  // its parent.
  EXPECT_EQ(members(c, "list", "l-top"),
            (std::vector<std::string>{"list:l-top", "list:a-sub", "section:s-sub", "task:z-parent", "task:a-child"}));
  // A deleted container lists nothing of its own tree.
  ASSERT_TRUE(c.execute("UPDATE lists SET deleted_at = 'x' WHERE id = 10"));
  // The walk needs a live row to start from, so with list 10 deleted the still live list 11, its
  // section and both tasks drop out as well.
  EXPECT_TRUE(members(c, "list", "l-top").empty());
}

TEST(VaultMembers, CyclicParentsEndAtTheDepthBound) {
  TempDb db;
  auto& c = db.conn();
  // Cycles that arrived through sync: lists, pages, items and tasks that are
  // their own ancestors.
  ASSERT_TRUE(c.execute_batch(R"sql(
    INSERT INTO lists (id, name, uuid) VALUES (10, 'a', 'la'), (11, 'b', 'lb');
    UPDATE lists SET parent_id = 11 WHERE id = 10;
    UPDATE lists SET parent_id = 10 WHERE id = 11;
    INSERT INTO tasks (id, list_id, title, uuid) VALUES (20, 10, 'root', 't-root');
    INSERT INTO tasks (id, list_id, title, uuid, parent_id) VALUES (21, 10, 'x', 't-x', 22), (22, 11, 'y', 't-y', 21);
    INSERT INTO note_pages (id, uuid) VALUES (10, 'pa'), (11, 'pb');
    UPDATE note_pages SET parent_id = 11 WHERE id = 10;
    UPDATE note_pages SET parent_id = 10 WHERE id = 11;
    INSERT INTO projects (id, name, uuid) VALUES (10, 'p', 'P');
    INSERT INTO project_items (id, project_id, uuid) VALUES (10, 10, 'i-top'), (11, 10, 'i-a'), (12, 10, 'i-b');
    UPDATE project_items SET parent_id = 10 WHERE id = 11;
    UPDATE project_items SET parent_id = 12 WHERE id = 11;
    UPDATE project_items SET parent_id = 11 WHERE id = 12;
    UPDATE project_items SET parent_id = NULL WHERE id = 10;
  )sql"));
  // Each list appears once although 10 and 11 are each other's parent. Tasks 21 and 22 are also
  // each other's parent, so no top task leads to them, yet they must still be listed, here after
  // t-root.
  EXPECT_EQ(members(c, "list", "la"),
            (std::vector<std::string>{"list:la", "list:lb", "task:t-root", "task:t-x", "task:t-y"}));
  EXPECT_EQ(members(c, "note_page", "pa"), (std::vector<std::string>{"note_page:pa", "note_page:pb"}));
  // i-a and i-b end up under each other, since a later update replaces the parent 10 first given
  // to i-a; neither hangs from a top item, and both are still listed once.
  EXPECT_EQ(members(c, "project", "P"),
            (std::vector<std::string>{"project:P", "project_item:i-a", "project_item:i-b", "project_item:i-top"}));
}

TEST(VaultMembers, WalksReachEveryLevel) {
  // 102 nested pages, lists and project items, and a chain of 102 tasks in
  // the top list: every one is a member, parents before their children.
  TempDb db;
  auto& c = db.conn();
  // Each recursive n counts 1 to 101, and row i takes id 1000 + i with parent 999 + i: the first
  // is 1001 under 1000, the last 1101 under 1100. With the root that makes 102 levels. List and
  // task positions are all 0, so position cannot decide their order.
  ASSERT_TRUE(c.execute_batch(R"sql(
    INSERT INTO note_pages (id, uuid) VALUES (1000, 'p000');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 101)
    INSERT INTO note_pages (id, uuid, parent_id) SELECT 1000 + i, printf('p%03d', i), 999 + i FROM n;
    INSERT INTO lists (id, name, uuid, position) VALUES (1000, 'l', 'l000', 0);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 101)
    INSERT INTO lists (id, name, uuid, position, parent_id) SELECT 1000 + i, 'l', printf('l%03d', i), 0, 999 + i FROM n;
    INSERT INTO tasks (id, list_id, title, position, uuid) VALUES (1000, 1000, 't', 0, 't999');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 101)
    INSERT INTO tasks (id, list_id, title, position, uuid, parent_id)
      SELECT 1000 + i, 1000, 't', 0, printf('t%03d', 101 - i), 999 + i FROM n;
    INSERT INTO projects (id, name, uuid) VALUES (10, 'p', 'P');
    INSERT INTO project_items (id, project_id, uuid) VALUES (1000, 10, 'i000');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 101)
    INSERT INTO project_items (id, project_id, uuid, parent_id) SELECT 1000 + i, 10, printf('i%03d', i), 999 + i FROM n;
  )sql"));
  const auto pages = members(c, "note_page", "p000");
  // Fatal, since back() on an empty vector is undefined.
  ASSERT_EQ(pages.size(), 102u);
  EXPECT_EQ(pages.back(), "note_page:p101");
  const auto lists = members(c, "list", "l000");
  std::vector<std::string> list_rows, task_rows;
  // No section was inserted, so a row that is not a list is a task; the conditional picks the
  // vector that takes it.
  for (const auto& m : lists) (m.starts_with("list:") ? list_rows : task_rows).push_back(m);
  ASSERT_EQ(list_rows.size(), 102u);
  EXPECT_EQ(list_rows.back(), "list:l101");
  // Task uuids run against the depth, so only the walk's order puts the
  // deepest, t000, last.
  ASSERT_EQ(task_rows.size(), 102u);
  EXPECT_EQ(task_rows.front(), "task:t999");
  // Row i has the number 101 - i in its uuid, so the task directly under t999 is t100 and the
  // deepest, i = 101, is t000.
  EXPECT_EQ(task_rows[1], "task:t100");
  EXPECT_EQ(task_rows.back(), "task:t000");
  const auto items = members(c, "project", "P");
  ASSERT_EQ(items.size(), 103u);  // the project and its 102 items
  EXPECT_EQ(items.back(), "project_item:i101");
}

TEST(VaultMembers, OtherContainersListTheirLiveMembers) {
  TempDb db;
  auto& c = db.conn();
  ASSERT_TRUE(c.execute_batch(R"sql(
    INSERT INTO calendars (id, name, uuid) VALUES (10, 'c', 'C');
    INSERT INTO events (calendar_id, title, start_at, end_at, uuid, deleted_at)
      VALUES (10, 'e', 'x', 'x', 'e2', NULL), (10, 'e', 'x', 'x', 'e1', NULL), (10, 'e', 'x', 'x', 'e0', 'gone');
    INSERT INTO reading_lists (id, name, uuid) VALUES (10, 'r', 'R');
    INSERT INTO saved_pages (reading_list_id, url, title, uuid) VALUES (10, 'u', 't', 'sp');
    INSERT INTO note_pages (id, uuid) VALUES (10, 'N');
    INSERT INTO note_pages (id, uuid, parent_id) VALUES (11, 'N-child', 10);
    INSERT INTO note_tags (id, uuid) VALUES (10, 'T');
    INSERT INTO note_blocks (page_id, uuid) VALUES (11, 'b1'), (10, 'b2');
    INSERT INTO note_attachments (page_id, mime, data, uuid) VALUES (11, 'm', x'00', 'a1');
    INSERT INTO note_page_tags (page_id, tag_id, uuid) VALUES (10, 10, 'pt1');
    INSERT INTO projects (id, name, uuid) VALUES (10, 'p', 'P');
    INSERT INTO project_items (id, project_id, uuid) VALUES (10, 10, 'i1');
    INSERT INTO project_items (id, project_id, uuid, parent_id) VALUES (11, 10, 'i0', 10);
    INSERT INTO project_links (pred_id, succ_id, uuid) VALUES (10, 11, 'k1');
  )sql"));
  using V = std::vector<std::string>;
  // e2 was inserted before e1, so the order is not that of insertion; e0 has deleted_at set and is
  // left out.
  EXPECT_EQ(members(c, "calendar", "C"), (V{"calendar:C", "event:e1", "event:e2"}));
  EXPECT_EQ(members(c, "reading_list", "R"), (V{"reading_list:R", "saved_page:sp"}));
  // Covers the whole subtree: b1 and a1 belong to the child page. The tag T is not a member
  // itself; only the row that ties it to the page is, as pt1.
  EXPECT_EQ(members(c, "note_page", "N"), (V{"note_page:N", "note_page:N-child", "note_block:b1", "note_block:b2",
                                            "note_attachment:a1", "note_page_tag:pt1"}));
  // i0 is a child of i1 and follows it despite its smaller uuid; the link comes after both items
  // it joins.
  EXPECT_EQ(members(c, "project", "P"), (V{"project:P", "project_item:i1", "project_item:i0", "project_link:k1"}));
  // Members of a deleted calendar are still found; the calendar itself is not.
  ASSERT_TRUE(c.execute("UPDATE calendars SET deleted_at = 'x'"));
  // Unlike the list walk, the event query does not require its container to be live, so only the
  // calendar's own row drops out.
  EXPECT_EQ(members(c, "calendar", "C"), (V{"event:e1", "event:e2"}));
}
