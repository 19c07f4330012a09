// Two devices that receive the same operations in opposite orders must end
// with the same rows: a cascade that keeps later edit times, children made
// or moved under a parent that the other device deleted (and moved on
// since), crossing moves that leave a loop of parent links, and operations
// that fail half-way.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "calyra_core/models/list.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/project_item.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/apply_fixture.h"
#include "support/remote_ops.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
// Ahead of the engine's own operation record.
using testing::create;
using testing::deletion;
using testing::Op;
using testing::update;

std::string apply_all(ApplyDb& db, const std::vector<Op>& ops) {
  for (const Op& o : ops) {
    auto r = apply_incoming_op(db.raw(), o.type, o.uuid, o.op, o.field, o.value, o.ts);
    if (!r) return o.type + " " + o.uuid + ": " + r.error().display();
  }
  return "ok";
}

// Every row of the tables the cases touch, all columns but the local
// creation time, by uuid; the seeded inbox aside.
std::string rows(ApplyDb& db) {
  std::string out;
  for (const char* table : {"lists", "sections", "tasks", "calendars", "events", "reading_lists", "saved_pages",
                            "note_pages", "project_items", "project_links"}) {
    std::string columns;
    // The inbox the migrations seed has a uuid of each database's own.
    const std::string where = std::string_view(table) == "lists" ? "id != 1" : "1";
    auto names = db.raw().query_map(std::string("SELECT name FROM pragma_table_info('") + table +
                                        "') WHERE name != 'created_at'",
                                    {}, [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); });
    for (const auto& n : *names) columns += (columns.empty() ? "quote(" : ") || '|' || quote(") + n;
    const SqlValue v = db.cell(std::string("SELECT group_concat(r, char(10)) FROM (SELECT ") + columns +
                               ") AS r FROM " + table + " WHERE " + where + " ORDER BY uuid)");
    out += std::string(table) + ":\n" + (v.text() ? *v.text() : "") + "\n";
  }
  return out;
}

// Applies `base`, then `first` and `second` in both orders, to two fresh
// databases; expects the same rows in both and returns the first.
class BothOrders : public ::testing::Test {
 protected:
  void run(const std::vector<Op>& base, const std::vector<Op>& first, const std::vector<Op>& second) {
    one = std::make_unique<ApplyDb>();
    two = std::make_unique<ApplyDb>();
    for (auto [db, a, b] : {std::tuple{one.get(), &first, &second}, std::tuple{two.get(), &second, &first}}) {
      ASSERT_EQ(apply_all(*db, base), "ok");
      ASSERT_EQ(apply_all(*db, *a), "ok");
      ASSERT_EQ(apply_all(*db, *b), "ok");
    }
    EXPECT_EQ(rows(*two), rows(*one));
  }
  std::string cell(std::string_view sql) {
    const SqlValue v = one->cell(sql);
    const SqlValue w = two->cell(sql);
    EXPECT_EQ(v, w) << sql;
    return v.text() ? *v.text() : v.integer() ? std::to_string(*v.integer()) : "NULL";
  }
  std::unique_ptr<ApplyDb> one, two;
};

const std::vector<Op> kPlanning = {
    create("list", "L", R"({"name":"L"})"),
    create("list", "M", R"({"name":"M"})"),
    create("section", "S", R"({"list_uuid":"L","name":"S"})"),
    create("task", "P", R"({"list_uuid":"L","title":"parent"})"),
    create("task", "Q", R"({"list_uuid":"L","title":"q"})"),
    create("task", "Q2", R"({"list_uuid":"L","title":"q2","parent_uuid":"Q"})"),
    create("calendar", "C", R"({"name":"C"})"),
    create("calendar", "C2", R"({"name":"C2"})"),
    create("event", "E", R"({"calendar_uuid":"C2","title":"e"})"),
    create("reading_list", "R", R"({"name":"R"})"),
    create("reading_list", "R2", R"({"name":"R2"})"),
    create("saved_page", "SP", R"({"reading_list_uuid":"R2","url":"u","title":"sp"})"),
};

// Server order: a title at :03 and the section delete at :01 reach the
// device that wrote a title at :05 after it; the stale :03 title must lose
// there too.
TEST_F(BothOrders, ASectionDeleteNeverMakesAStaleEditWin) {
  const std::vector<Op> base = {create("list", "L", "{}"), create("section", "S", R"({"list_uuid":"L"})"),
                                create("task", "T", R"({"list_uuid":"L","section_uuid":"S","title":"a"})")};
  run(base, {update("task", "T", "title", R"("newest")", kT3)},
      {deletion("section", "S", kT1), update("task", "T", "title", R"("stale")", kT2)});
  EXPECT_EQ(cell("SELECT title || '|' || quote(section_id) || '|' || updated_at FROM tasks WHERE uuid = 'T'"),
            "newest|NULL|" + std::string(kT3));
}

TEST_F(BothOrders, ChildrenOfADeletedParentEndAsItsDeleteLeavesThem) {
  struct Case {
    const char* name;
    Op child;   // made at kT2 on one device
    Op parent;  // deleted at kT1 on the other
    const char* check;
    std::string expected;
  };
  const std::string t1(kT1);
  const Case cases[] = {
      {"a task created in a list", create("task", "N", R"({"list_uuid":"M","title":"n","notes":"x"})", std::string(kT2)),
       deletion("list", "M", kT1), "SELECT deleted_at || '|' || title || notes || '|' || updated_at FROM tasks WHERE uuid = 'N'",
       t1 + "||" + std::string(kT2)},
      {"a section created in a list", create("section", "N", R"({"list_uuid":"M","name":"n"})", std::string(kT2)),
       deletion("list", "M", kT1), "SELECT deleted_at || '|' || name FROM sections WHERE uuid = 'N'", t1 + "|"},
      {"a list created under a list", create("list", "N", R"({"parent_uuid":"M","name":"n"})", std::string(kT2)),
       deletion("list", "M", kT1), "SELECT deleted_at || '|' || name FROM lists WHERE uuid = 'N'", t1 + "|"},
      {"a subtask created under a task", create("task", "N", R"({"list_uuid":"L","parent_uuid":"P","title":"n"})", std::string(kT2)),
       deletion("task", "P", kT1), "SELECT deleted_at || '|' || title FROM tasks WHERE uuid = 'N'", t1 + "|"},
      {"a subtree moved under a task", update("task", "Q", "move_into", R"({"parent_uuid":"P","position":5})", kT2),
       deletion("task", "P", kT1), "SELECT group_concat(deleted_at || ' ' || title, ',') FROM tasks WHERE uuid IN ('Q', 'Q2')",
       t1 + " ," + t1 + " "},
      {"a subtree moved into a list", update("task", "Q", "move", R"({"list_uuid":"M","position":5})", kT2),
       deletion("list", "M", kT1), "SELECT group_concat(deleted_at || ' ' || title, ',') FROM tasks WHERE uuid IN ('Q', 'Q2')",
       t1 + " ," + t1 + " "},
      {"a task moved into a section", update("task", "Q", "section_move", R"({"section_uuid":"S","position":5})", kT2),
       deletion("section", "S", kT1), "SELECT quote(section_id) || '|' || updated_at FROM tasks WHERE uuid = 'Q'",
       "NULL|" + std::string(kT2)},
      {"an event created in a calendar", create("event", "N", R"({"calendar_uuid":"C","title":"n"})", std::string(kT2)),
       deletion("calendar", "C", kT1), "SELECT deleted_at || '|' || title FROM events WHERE uuid = 'N'", t1 + "|"},
      {"an event moved to a calendar", update("event", "E", "calendar_uuid", R"("C")", kT2),
       deletion("calendar", "C", kT1), "SELECT deleted_at || '|' || title FROM events WHERE uuid = 'E'", t1 + "|"},
      {"a page saved in a reading list", create("saved_page", "N", R"({"reading_list_uuid":"R","url":"u"})", std::string(kT2)),
       deletion("reading_list", "R", kT1), "SELECT deleted_at || '|' || url FROM saved_pages WHERE uuid = 'N'", t1 + "|"},
      {"a page moved to a reading list", update("saved_page", "SP", "reading_list_uuid", R"("R")", kT2),
       deletion("reading_list", "R", kT1), "SELECT deleted_at || '|' || url FROM saved_pages WHERE uuid = 'SP'", t1 + "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(kPlanning, {c.child}, {c.parent});
    EXPECT_EQ(cell(c.check), c.expected);
  }
}

// One device deletes a container at kT1 and later moves a task elsewhere;
// the other, not knowing of the delete, moves the task into the container
// or makes a subtask under a task that then leaves it. Where the move into
// the deleted container comes first it tombstones the task, and the later
// move finds it deleted; where it comes last it has lost to the later move,
// and must still tombstone it.
TEST_F(BothOrders, RowsPlacedInADeletedContainerStayDeletedAfterMovingOn) {
  struct Case {
    const char* name;
    std::vector<Op> deleter, other;
    const char* check;
    std::string expected;
  };
  const std::string t1(kT1), t2(kT2), t3(kT3);
  const std::string made = "2024-05-01 10:00:00.500";
  const Case cases[] = {
      {"a task moved into a deleted list, then into another",
       {deletion("list", "M", kT1), update("task", "Q", "move", R"({"list_uuid":"L","position":7})", kT3)},
       {update("task", "Q", "move", R"({"list_uuid":"M","position":5})", kT2)},
       "SELECT group_concat(uuid || ' ' || deleted_at || ' ' || title || ' ' || updated_at, ',') FROM tasks WHERE "
       "uuid IN ('Q', 'Q2')",
       "Q " + t1 + "  " + t3 + ",Q2 " + t1 + "  " + t1},
      {"a task moved under a deleted task, then into another list",
       {deletion("task", "P", kT1), update("task", "Q", "move", R"({"list_uuid":"M","position":7})", kT3)},
       {update("task", "Q", "move_into", R"({"parent_uuid":"P","position":5})", kT2)},
       "SELECT group_concat(uuid || ' ' || deleted_at || ' ' || title || ' ' || updated_at, ',') FROM tasks WHERE "
       "uuid IN ('Q', 'Q2')",
       "Q " + t1 + "  " + t3 + ",Q2 " + t1 + "  " + std::string(kT0)},
      {"a subtask made under a task that then leaves its deleted list",
       {deletion("list", "L", kT1), update("task", "P", "move", R"({"list_uuid":"M","position":7})", kT3)},
       {create("task", "N", R"({"list_uuid":"L","parent_uuid":"P","title":"n"})", made)},
       "SELECT deleted_at || ' ' || title || ' ' || updated_at FROM tasks WHERE uuid = 'N'", t1 + "  " + t1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(kPlanning, c.deleter, c.other);
    EXPECT_EQ(cell(c.check), c.expected);
  }
}

TEST_F(BothOrders, NotePagesAndItemsMovedUnderADeletedParentEndAsItsDeleteLeavesThem) {
  const std::vector<Op> base = {
      create("note_page", "A", R"({"title":"a"})"),
      create("note_page", "B", R"({"title":"b"})"),
      create("note_page", "B1", R"({"title":"b1","parent_uuid":"B"})"),
      create("project", "PR", "{}"),
      create("project_item", "I", R"({"project_uuid":"PR","name":"i"})"),
      create("project_item", "J", R"({"project_uuid":"PR","name":"j"})"),
      create("project_item", "J1", R"({"project_uuid":"PR","name":"j1","parent_uuid":"J"})"),
  };
  run(base, {update("note_page", "B", "parent_uuid", R"("A")", kT2),
             update("project_item", "J", "move", R"({"parent_uuid":"I","position":1})", kT2)},
      {deletion("note_page", "A", kT1), deletion("project_item", "I", kT1)});
  const std::string t1(kT1);
  EXPECT_EQ(cell("SELECT group_concat(deleted_at || ' ' || title, ',') FROM note_pages WHERE uuid IN ('B', 'B1')"),
            t1 + " ," + t1 + " ");
  EXPECT_EQ(cell("SELECT group_concat(deleted_at || ' ' || name, ',') FROM project_items WHERE uuid IN ('J', 'J1')"),
            t1 + " ," + t1 + " ");
}

// Crossing moves (X under Y on one device, Y under X on the other) leave a
// loop of parent links on both; both read the same tree, with the smaller
// uuid "X" at the top and its tasks counted once.
TEST_F(BothOrders, CrossingMovesReadAsTheSameTree) {
  const std::vector<Op> base = {
      create("list", "X", "{}"),
      create("list", "Y", "{}"),
      create("task", "TX", R"({"list_uuid":"X"})"),
      create("task", "TY", R"({"list_uuid":"Y"})"),
      create("note_page", "X", "{}"),
      create("note_page", "Y", "{}"),
      create("project", "PR", "{}"),
      create("project_item", "X", R"({"project_uuid":"PR"})"),
      create("project_item", "Y", R"({"project_uuid":"PR"})"),
  };
  run(base,
      {update("list", "X", "parent_uuid", R"("Y")", kT1), update("note_page", "X", "parent_uuid", R"("Y")", kT1),
       update("project_item", "X", "move", R"({"parent_uuid":"Y"})", kT1)},
      {update("list", "Y", "parent_uuid", R"("X")", kT2), update("note_page", "Y", "parent_uuid", R"("X")", kT2),
       update("project_item", "Y", "move", R"({"parent_uuid":"X"})", kT2)});
  for (ApplyDb* db : {one.get(), two.get()}) {
    auto& conn = db->raw();
    const auto id = [&](const char* table, const char* uuid) {
      return db->count(std::string("SELECT id FROM ") + table + " WHERE uuid = '" + uuid + "'");
    };
    std::map<std::string, std::optional<std::int64_t>> lists, pages, items;
    const auto all_lists = calyra_core::models::list::list_lists(conn);
    const auto all_pages = calyra_core::models::note_page::list(conn);
    const auto all_items = calyra_core::models::project_item::list_items(conn, id("projects", "PR"));
    ASSERT_TRUE(all_lists && all_pages && all_items);
    for (const auto& l : *all_lists) lists[l.uuid] = l.parent_id;
    for (const auto& p : *all_pages) pages[p.uuid] = p.parent_id;
    for (const auto& i : *all_items) items[i.uuid] = i.parent_id;
    EXPECT_EQ(lists["X"], std::nullopt);
    EXPECT_EQ(lists["Y"], id("lists", "X"));
    EXPECT_EQ(pages["X"], std::nullopt);
    EXPECT_EQ(pages["Y"], id("note_pages", "X"));
    EXPECT_EQ(items["X"], std::nullopt);
    EXPECT_EQ(items["Y"], id("project_items", "X"));
    auto counts = *calyra_core::models::list::task_counts(conn);
    EXPECT_EQ(counts[id("lists", "X")].second, 2);
    EXPECT_EQ(counts[id("lists", "Y")].second, 1);
  }
}

// A completion cascade that fails on its second statement leaves nothing:
// retried, it completes parent and subtask alike, as on a device where it
// never failed.
TEST_F(BothOrders, AnOperationThatFailsHalfWayLeavesNothing) {
  const std::vector<Op> base = {create("list", "L", "{}"),
                                create("task", "P", R"({"list_uuid":"L","title":"p"})"),
                                create("task", "K", R"({"list_uuid":"L","title":"k","parent_uuid":"P"})")};
  const Op complete = update("task", "P", "complete_cascade", R"({"completed":true})", kT1);
  run(base, {complete}, {});
  // The other database refuses the subtask's update once, as a full disk
  // would, after the parent's went through.
  two = std::make_unique<ApplyDb>();
  ASSERT_EQ(apply_all(*two, base), "ok");
  two->exec(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF completed ON tasks WHEN NEW.uuid = 'K' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto failed = apply_incoming_op(two->raw(), complete.type, complete.uuid, complete.op, complete.field,
                                  complete.value, complete.ts);
  ASSERT_FALSE(failed);
  EXPECT_EQ(two->count("SELECT COUNT(*) FROM tasks WHERE completed = 1"), 0);
  two->exec("DROP TRIGGER refuse");
  ASSERT_EQ(apply_all(*two, {complete}), "ok");
  EXPECT_EQ(rows(*two), rows(*one));
  EXPECT_EQ(cell("SELECT group_concat(c, ',') FROM (SELECT uuid || completed || auto_completed AS c FROM tasks "
                 "WHERE uuid IN ('P', 'K') ORDER BY uuid)"),
            "K11,P10");
}

}  // namespace
}  // namespace calyra_sync_engine
