// The task applier: creates with their defaults and odd decodings,
// last-writer-wins updates field by field, moves and completions of
// subtrees, and soft deletes that cascade.
#include <gtest/gtest.h>

#include <string>

#include "applier_fixture.h"

namespace calyra_sync_engine {
namespace {

constexpr std::string_view kList = "11111111-0000-4000-8000-000000000001";
constexpr std::string_view kDeadList = "11111111-0000-4000-8000-000000000002";
constexpr std::string_view kSection = "22222222-0000-4000-8000-000000000001";
constexpr std::string_view kA = "33333333-0000-4000-8000-00000000000a";
constexpr std::string_view kB = "33333333-0000-4000-8000-00000000000b";
constexpr std::string_view kC = "33333333-0000-4000-8000-00000000000c";
constexpr std::string_view kD = "33333333-0000-4000-8000-00000000000d";
constexpr std::string_view kNew = "33333333-0000-4000-8000-0000000000ff";

// List 2 (kList) with section 1 (kSection), and list 3 deleted; list 1 is the
// inbox the migrations seed.
class TaskApplierTest : public testing::ApplierTest {
 protected:
  void SetUp() override {
    exec(std::string("INSERT INTO lists (id, name, uuid, updated_at) VALUES (2, 'Work', '") + std::string(kList) +
         "', '" + std::string(kT0) + "');" + "INSERT INTO lists (id, name, uuid, deleted_at) VALUES (3, '', '" +
         std::string(kDeadList) + "', '" + std::string(kT0) + "');" +
         "INSERT INTO sections (id, uuid, list_id, name, updated_at) VALUES (1, '" + std::string(kSection) +
         "', 2, 'Now', '" + std::string(kT0) + "');");
  }

  // The tree A > B > C in list 2, each stamped kT0.
  void create_tree() {
    create("task", kA, R"({"title":"A","list_uuid":")" + std::string(kList) + R"(","position":1000})");
    create("task", kB,
           R"({"title":"B","list_uuid":")" + std::string(kList) + R"(","parent_uuid":")" + std::string(kA) +
               R"(","position":1000})");
    create("task", kC,
           R"({"title":"C","list_uuid":")" + std::string(kList) + R"(","parent_uuid":")" + std::string(kB) +
               R"(","position":1000})");
  }

  std::string task(std::string_view uuid, std::string_view columns) { return cols("tasks", uuid, columns); }
};

constexpr std::string_view kAllColumns =
    "list_id, title, position, completed, due_date, completed_at, notes, archived_at, section_id, recurrence, "
    "parent_id, auto_completed, created_at, updated_at, deleted_at";

TEST_F(TaskApplierTest, CreatesWithDefaultsAndDecodesKeysByType) {
  create("task", kA, R"({"title":"A","list_uuid":")" + std::string(kList) + R"(","position":3000})");
  const std::string ts(kT1);
  const std::string defaults = "1|Untitled|1000|0|NULL|NULL||NULL|NULL|NULL|NULL|0|" + ts + "|" + ts + "|NULL";
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::string row;
  };
  const Case cases[] = {
      {"no value", std::nullopt, defaults},
      {"an array", "[1,2]", defaults},
      {"a string", "\"title\"", defaults},
      {"keys of other types", R"({"title":5,"completed":"true","position":"7","notes":null,"auto_completed":1})",
       defaults},
      {"every key",
       R"({"title":"T","list_uuid":")" + std::string(kList) +
           R"(","position":-5,"completed":true,"due_date":"2026-04-01","completed_at":"2026-03-01",)"
           R"("archived_at":"2026-03-02","notes":"n","recurrence":"{\"freq\":\"daily\"}","section_uuid":")" +
           std::string(kSection) + R"(","parent_uuid":")" + std::string(kA) + R"(","auto_completed":true})",
       // A subtask takes its parent's section.
       "2|T|-5|1|2026-04-01|2026-03-01|n|2026-03-02|NULL|{\"freq\":\"daily\"}|1|1|" + ts + "|" + ts + "|NULL"},
      // A real fraction is no integer: the position goes after the live
      // siblings of the same list and parent.
      {"a fractional position", R"({"list_uuid":")" + std::string(kList) + R"(","position":1000.5})",
       "2|Untitled|4000|0|NULL|NULL||NULL|NULL|NULL|NULL|0|" + ts + "|" + ts + "|NULL"},
      // Written as 1000.0 or 1e3 by another client, it is the integer 1000.
      {"a whole float position", R"({"list_uuid":")" + std::string(kList) + R"(","position":1000.0})",
       "2|Untitled|1000|0|NULL|NULL||NULL|NULL|NULL|NULL|0|" + ts + "|" + ts + "|NULL"},
      {"an exponent position", R"({"list_uuid":")" + std::string(kList) + R"(","position":1e3})",
       "2|Untitled|1000|0|NULL|NULL||NULL|NULL|NULL|NULL|0|" + ts + "|" + ts + "|NULL"},
      {"first child of a parent",
       R"({"list_uuid":")" + std::string(kList) + R"(","parent_uuid":")" + std::string(kA) + R"("})",
       "2|Untitled|1000|0|NULL|NULL||NULL|NULL|NULL|1|0|" + ts + "|" + ts + "|NULL"},
      {"unknown parent and section", R"({"parent_uuid":"nope","section_uuid":"nope"})", defaults},
      // Tombstoned, as the list's delete (at kT0) would have left it.
      {"a deleted list", R"({"list_uuid":")" + std::string(kDeadList) + R"("})",
       "3||1000|0|NULL|NULL||NULL|NULL|NULL|NULL|0|" + ts + "|" + ts + "|" + std::string(kT0)},
      {"a position too large", R"({"position":9223372036854775808})", defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM tasks WHERE uuid = '" + std::string(kNew) + "'");
    OptText value;
    if (c.value) value = *c.value;
    ASSERT_EQ(apply("task", kNew, "create", {}, value, kT1), "applied");
    EXPECT_EQ(task(kNew, kAllColumns), c.row);
  }
}

TEST_F(TaskApplierTest, CreatesThatWriteNothing) {
  create("task", kA, R"({"title":"A"})");
  exec("UPDATE tasks SET deleted_at = '" + std::string(kT0) + "' WHERE uuid = '" + std::string(kA) + "'");
  const std::string before = snapshot();
  // An existing uuid, even deleted, is never replaced or revived.
  EXPECT_EQ(apply("task", kA, "create", {}, R"({"title":"Again"})"), "applied");
  // No such list.
  EXPECT_EQ(apply("task", kNew, "create", {}, R"({"list_uuid":"nope"})"), "applied");
  // Not JSON.
  EXPECT_TRUE(apply("task", kNew, "create", {}, "{\"title\":").starts_with("invalid argument: "));
  EXPECT_EQ(snapshot(), before);
  // Without a list while the inbox is deleted.
  exec("UPDATE lists SET deleted_at = 'x' WHERE id = 1");
  const std::string without_inbox = snapshot();
  EXPECT_EQ(apply("task", kNew, "create"), "applied");
  EXPECT_EQ(snapshot(), without_inbox);
}

TEST_F(TaskApplierTest, UpdatesPassOnlyWhenTheStoredTimeIsOlder) {
  create("task", kA, R"({"title":"A"})");
  struct Case {
    const char* name;
    std::string stored;
    std::string_view op;
    OptText field;
    std::string result;
    std::string title;
  };
  const Case cases[] = {
      {"older", std::string(kT0), kT1, "title", "applied", "New"},
      {"equal", std::string(kT1), kT1, "title", "applied", "A"},
      {"newer", std::string(kT2), kT1, "title", "applied", "A"},
      {"whole seconds of the same second", "2026-03-01 10:00:00", "2026-03-01 10:00:00.250", "title", "applied", "New"},
      {"no field", std::string(kT0), kT1, std::nullopt, "invalid argument: update requires field", "A"},
      {"no field, stale", std::string(kT1), kT1, std::nullopt, "applied", "A"},
      {"unknown field", std::string(kT0), kT1, "name", "unknown field", "A"},
      {"unknown field, stale", std::string(kT2), kT1, "name", "applied", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("UPDATE tasks SET title = 'A', updated_at = '" + c.stored + "'");
    EXPECT_EQ(apply("task", kA, "update", c.field, "\"New\"", c.op), c.result);
    EXPECT_EQ(task(kA, "title"), c.title);
  }
  const std::string before = snapshot();
  EXPECT_EQ(apply("task", kNew, "update", {}, {}), "applied");
  EXPECT_EQ(apply("task", kNew, "update", "name", "1"), "applied");
  EXPECT_EQ(apply("task", kA, "Update", "title", "\"x\""), "invalid argument: unknown task operation: Update");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(TaskApplierTest, UpdateFieldsDecodeTheirValues) {
  create("task", kA, R"({"title":"A","notes":"n","due_date":"2026-01-01","position":5})");
  const std::string ts(kT1);
  struct Case {
    const char* field;
    std::string value;
    const char* columns;
    std::string expected;
    std::string result = "applied";
  };
  const Case cases[] = {
      {"title", "\"New\"", "title, updated_at", "New|" + ts},
      {"title", "5", "title, updated_at", "A|" + std::string(kT0),
       "invalid argument: NOT NULL constraint failed: tasks.title"},
      {"title", "{", "title", "A", "invalid argument: "},
      {"notes", "\"m\"", "notes", "m"},
      {"notes", "null", "notes, updated_at", "|" + ts},
      {"due_date", "\"2026-04-01\"", "due_date", "2026-04-01"},
      {"due_date", "7", "due_date, updated_at", "NULL|" + ts},
      {"completed_at", "\"2026-02-02\"", "completed, completed_at", "0|2026-02-02"},
      {"recurrence", "\"{}\"", "recurrence", "{}"},
      {"recurrence", "null", "recurrence", "NULL"},
      {"position", "42", "position", "42"},
      {"position", "\"42\"", "position", "0"},
      {"position", "1.5", "position", "0"},
      {"position", "1000.0", "position", "1000"},
      {"position", "1e3", "position", "1000"},
      {"position", "2000", "position", "2000"},
      {"position", "not json", "position, updated_at", "0|" + ts},
      {"completed", "true", "completed, completed_at, auto_completed", "1|2026-03-01|0"},
      {"completed", "1", "completed, completed_at", "0|NULL"},
      {"completed", "\"true\"", "completed", "0"},
      {"list_id", "\"" + std::string(kList) + "\"", "list_id, section_id", "2|NULL"},
      {"list_id", "\"nope\"", "list_id, updated_at", "1|" + std::string(kT0)},
      {"list_id", "2", "list_id, updated_at", "1|" + std::string(kT0)},
      {"section_id", "\"" + std::string(kSection) + "\"", "section_id", "1"},
      {"section_id", "\"nope\"", "section_id, updated_at", "NULL|" + std::string(kT0)},
      {"section_id", "null", "section_id, updated_at", "NULL|" + ts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    exec(
        "UPDATE tasks SET title = 'A', notes = 'n', due_date = '2026-01-01', completed = 0, completed_at = NULL, "
        "recurrence = 'r', position = 5, list_id = 1, section_id = NULL, updated_at = '" +
        std::string(kT0) + "'");
    const std::string got = apply("task", kA, "update", c.field, c.value, kT1);
    EXPECT_TRUE(got.starts_with(c.result)) << got;
    EXPECT_EQ(task(kA, c.columns), c.expected);
  }
}

TEST_F(TaskApplierTest, ArchiveAndMoveCarryTheSubtree) {
  create_tree();
  ASSERT_EQ(apply("task", kA, "update", "archived_at", "\"2026-03-05\"", kT1), "applied");
  EXPECT_EQ(task(kA, "archived_at, updated_at"), "2026-03-05|" + std::string(kT1));
  // Descendants take the time without a change of their own.
  EXPECT_EQ(task(kC, "archived_at, updated_at"), "2026-03-05|" + std::string(kT0));

  exec("UPDATE tasks SET section_id = 1");
  ASSERT_EQ(
      apply("task", kA, "update", "move", R"({"list_uuid":")" + std::string(kDeadList) + R"(","position":7})", kT2),
      "applied");
  // The list is deleted (at kT0): its delete takes the moved subtree; the
  // row keeps the move's later time.
  EXPECT_EQ(task(kA, "list_id, section_id, parent_id, position, updated_at, deleted_at, title"),
            "3|NULL|NULL|7|" + std::string(kT2) + "|" + std::string(kT0) + "|");
  EXPECT_EQ(task(kB, "list_id, section_id, parent_id, updated_at, deleted_at"),
            "3|NULL|1|" + std::string(kT0) + "|" + std::string(kT0));
  EXPECT_EQ(task(kC, "list_id, section_id, parent_id, deleted_at"), "3|NULL|2|" + std::string(kT0));

  const std::string before = snapshot();
  EXPECT_EQ(apply("task", kA, "update", "move", R"({"list_uuid":"nope"})", kT3), "applied");
  EXPECT_EQ(apply("task", kA, "update", "move", R"({"position":1})", kT3), "applied");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(TaskApplierTest, MoveIntoFollowsTheParent) {
  create_tree();
  create(
      "task", kD,
      R"({"title":"D","list_uuid":")" + std::string(kList) + R"(","section_uuid":")" + std::string(kSection) + R"("})");
  const std::string d_parent = R"({"parent_uuid":")" + std::string(kD) + R"(","position":9})";

  // Under a task of the same list: the subtree takes the parent's section.
  ASSERT_EQ(apply("task", kB, "update", "move_into", d_parent, kT1), "applied");
  EXPECT_EQ(task(kB, "parent_id, position, section_id, updated_at"), "4|9|1|" + std::string(kT1));
  EXPECT_EQ(task(kC, "parent_id, section_id, updated_at"), "2|1|" + std::string(kT0));

  // Out to the root: list and section stay, the subtree is not touched.
  ASSERT_EQ(apply("task", kB, "update", "move_into", R"({"parent_uuid":null})", kT2), "applied");
  EXPECT_EQ(task(kB, "parent_id, position, section_id, list_id"), "NULL|0|1|2");

  // Writes nothing: no parent key, a parent of another type, no such parent.
  exec("UPDATE tasks SET list_id = 1 WHERE uuid = '" + std::string(kD) + "'");
  const std::string before = snapshot();
  for (const char* value : {R"({"position":1})", R"({"parent_uuid":5})", R"({"parent_uuid":"nope"})"}) {
    EXPECT_EQ(apply("task", kB, "update", "move_into", value, kT3), "applied") << value;
  }
  EXPECT_EQ(snapshot(), before);
  // A parent that another device moved to another list takes the task there.
  EXPECT_EQ(apply("task", kB, "update", "move_into", d_parent, kT3), "applied");
  EXPECT_EQ(task(kB, "parent_id, list_id"), "4|1");
  EXPECT_EQ(task(kC, "list_id"), "1");
}

TEST_F(TaskApplierTest, MoveIntoADeletedParentDeletesTheSubtree) {
  create_tree();
  create("task", kD, R"({"title":"D","list_uuid":")" + std::string(kList) + R"("})");
  ASSERT_EQ(apply("task", kD, "delete", {}, {}, kT1), "applied");
  ASSERT_EQ(apply("task", kB, "update", "move_into", R"({"parent_uuid":")" + std::string(kD) + R"("})", kT2),
            "applied");
  // Moved, then tombstoned with the parent's deletion time, as the parent's
  // delete would have done had it arrived second.
  EXPECT_EQ(task(kB, "deleted_at, title, parent_id, updated_at"), std::string(kT1) + "||4|" + std::string(kT2));
  EXPECT_EQ(task(kC, "deleted_at, title"), std::string(kT1) + "|");
  EXPECT_EQ(task(kA, "deleted_at, title"), "NULL|A");
}

// No cycle test: a task moved under its own descendant is stored as told,
// and statements over either subtree still end. They walk the tree as it
// reads, the loop A > C > B > A broken at A (the smallest uuid): B's subtree
// is B and C, C's is C alone, and A's is all three.
TEST_F(TaskApplierTest, ACycleInTheParentLinksEndsTheWalk) {
  create_tree();
  ASSERT_EQ(apply("task", kA, "update", "move_into", R"({"parent_uuid":")" + std::string(kC) + R"("})", kT1),
            "applied");
  EXPECT_EQ(task(kA, "parent_id"), "3");
  ASSERT_EQ(apply("task", kB, "update", "archived_at", "\"2026-03-09\"", kT2), "applied");
  EXPECT_EQ(query("SELECT group_concat(uuid) FROM (SELECT uuid FROM tasks WHERE archived_at = '2026-03-09' ORDER BY uuid)"),
            std::string(kB) + "," + std::string(kC));
  ASSERT_EQ(apply("task", kC, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(query("SELECT group_concat(uuid) FROM tasks WHERE deleted_at IS NOT NULL"), std::string(kC));
  ASSERT_EQ(apply("task", kA, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(query("SELECT COUNT(*) FROM tasks WHERE deleted_at IS NOT NULL"), "3");
}

TEST_F(TaskApplierTest, SectionMoveTakesTheSubtreeAlong) {
  create_tree();
  ASSERT_EQ(apply("task", kB, "update", "section_move",
                  R"({"section_uuid":")" + std::string(kSection) + R"(","position":3})", kT1),
            "applied");
  EXPECT_EQ(task(kB, "section_id, parent_id, position, list_id, updated_at"), "1|NULL|3|2|" + std::string(kT1));
  EXPECT_EQ(task(kC, "section_id, parent_id, updated_at"), "1|2|" + std::string(kT0));
  EXPECT_EQ(task(kA, "section_id"), "NULL");

  const std::string before = snapshot();
  for (const char* value : {R"({"position":1})", R"({"section_uuid":5})", R"({"section_uuid":"nope"})"}) {
    EXPECT_EQ(apply("task", kB, "update", "section_move", value, kT2), "applied") << value;
  }
  EXPECT_EQ(snapshot(), before);

  ASSERT_EQ(apply("task", kB, "update", "section_move", R"({"section_uuid":null})", kT2), "applied");
  EXPECT_EQ(task(kB, "section_id, position"), "NULL|0");
  EXPECT_EQ(task(kC, "section_id"), "NULL");
}

TEST_F(TaskApplierTest, CompletionCascades) {
  create_tree();
  create("task", kD,
         R"({"title":"D","list_uuid":")" + std::string(kList) + R"(","parent_uuid":")" + std::string(kA) +
             R"(","completed":true,"completed_at":"2026-02-01"})");
  // A is newer than the operation: it stays open, while its open
  // descendants older than the operation complete by cascade, keeping their
  // own update times (the cascade is A's write).
  exec("UPDATE tasks SET updated_at = '" + std::string(kT3) + "' WHERE uuid = '" + std::string(kA) + "'");
  ASSERT_EQ(apply("task", kA, "update", "complete_cascade", R"({"completed":true})", kT1), "applied");
  EXPECT_EQ(task(kA, "completed, updated_at"), "0|" + std::string(kT3));
  EXPECT_EQ(task(kB, "completed, completed_at, auto_completed, updated_at"), "1|2026-03-01|1|" + std::string(kT0));
  EXPECT_EQ(task(kC, "completed, auto_completed"), "1|1");
  EXPECT_EQ(task(kD, "completed_at, auto_completed, updated_at"), "2026-02-01|0|" + std::string(kT0));

  // Reopening revives only what a cascade completed.
  exec("UPDATE tasks SET updated_at = '" + std::string(kT0) + "' WHERE uuid = '" + std::string(kA) + "'");
  ASSERT_EQ(apply("task", kA, "update", "complete_cascade", R"({"completed":false})", kT2), "applied");
  EXPECT_EQ(task(kA, "completed, updated_at"), "0|" + std::string(kT2));
  EXPECT_EQ(task(kB, "completed, completed_at, auto_completed"), "0|NULL|0");
  EXPECT_EQ(task(kD, "completed, completed_at"), "1|2026-02-01");

  const std::string before = snapshot();
  EXPECT_EQ(apply("task", kNew, "update", "complete_cascade", R"({"completed":true})", kT3), "applied");
  EXPECT_EQ(snapshot(), before);

  ASSERT_EQ(apply("task", kA, "update", "complete_cascade", R"({"completed":true,"completed_at":"2026-03-02"})", kT3),
            "applied");
  EXPECT_EQ(task(kA, "completed, completed_at, auto_completed"), "1|2026-03-02|0");
  EXPECT_EQ(task(kC, "completed, completed_at, auto_completed"), "1|2026-03-02|1");
}

TEST_F(TaskApplierTest, CompleteRecurringEndsTheRecurrence) {
  create("task", kA, R"({"title":"A","recurrence":"{}","list_uuid":")" + std::string(kList) + R"("})");
  create("task", kB,
         R"({"title":"B","parent_uuid":")" + std::string(kA) + R"(","list_uuid":")" + std::string(kList) + R"("})");
  ASSERT_EQ(apply("task", kA, "update", "complete_recurring", "{}", kT1), "applied");
  EXPECT_EQ(task(kA, "completed, completed_at, recurrence, auto_completed, updated_at"),
            "1|2026-03-01|NULL|0|" + std::string(kT1));
  EXPECT_EQ(task(kB, "completed, completed_at, auto_completed"), "1|2026-03-01|1");
}

TEST_F(TaskApplierTest, DeleteCascadesThroughDeletedTasks) {
  create_tree();
  ASSERT_EQ(apply("task", kB, "delete", {}, {}, kT1), "applied");
  exec("UPDATE tasks SET title = 'C', deleted_at = NULL WHERE uuid = '" + std::string(kC) + "'");
  exec("UPDATE tasks SET title = 'B' WHERE uuid = '" + std::string(kB) + "'");
  ASSERT_EQ(apply("task", kA, "delete", {}, {}, kT2), "applied");
  // updated_at is left as it was; a child deleted before keeps its time and
  // content; the walk goes on through it.
  EXPECT_EQ(task(kA, "deleted_at, title, notes, updated_at"), std::string(kT2) + "|||" + std::string(kT0));
  EXPECT_EQ(task(kB, "deleted_at, title"), std::string(kT1) + "|B");
  EXPECT_EQ(task(kC, "deleted_at, title"), std::string(kT2) + "|");

  const std::string before = snapshot();
  EXPECT_EQ(apply("task", kA, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(apply("task", kNew, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(snapshot(), before);

  // A delete wins over edits, whichever comes first: the blanked notes stay
  // blank, though the edit is newer than the last change.
  ASSERT_EQ(apply("task", kA, "update", "notes", "\"late\"", kT1), "applied");
  EXPECT_EQ(task(kA, "notes, deleted_at"), "|" + std::string(kT2));
}

}  // namespace
}  // namespace calyra_sync_engine
