// The list and section appliers: creates and their positions, the gate that
// lets a NULL update time through for lists only, the field decodings, and
// deletes that cascade through a list's subtree.
#include <gtest/gtest.h>

#include <string>

#include "applier_fixture.h"

namespace calyra_sync_engine {
namespace {

// Expected rows contain local row ids, not these uuids. The inbox already holds id 1, so the first
// list a test creates gets id 2 and the second gets id 3, which is where the 2 and 3 in the
// parent_id and list_id columns come from. Creating the lists in another order would break those
// expectations.
constexpr std::string_view kL = "44444444-0000-4000-8000-000000000001";
constexpr std::string_view kM = "44444444-0000-4000-8000-000000000002";
constexpr std::string_view kN = "44444444-0000-4000-8000-000000000003";
constexpr std::string_view kS = "55555555-0000-4000-8000-000000000001";
constexpr std::string_view kS2 = "55555555-0000-4000-8000-000000000002";
constexpr std::string_view kT = "66666666-0000-4000-8000-000000000001";
constexpr std::string_view kT_ = "66666666-0000-4000-8000-000000000002";

using ListApplierTest = testing::ApplierTest;

// Each value is applied as a create of the same uuid and the stored row is compared. A key that is
// missing, of the wrong type or with an unknown value falls back to its default, and the operation
// still counts as applied.
TEST_F(ListApplierTest, ListCreatesDecodeTheirKeys) {
  // The inbox (list 1) sits at position 1000 among the top-level lists.
  create("list", kL, R"({"name":"Top","position":5000})");
  const std::string ts(kT1);
  struct Case {
    const char* name;
    std::string value;
    std::string row;  // name, parent_id, position, kind, updated_at, deleted_at
  };
  // A create without a usable position lands 1000 past its highest sibling: 5000 + 1000 = 6000 at
  // the top level, and 1000 under kL, which has no children yet. 1500.0 is whole and is stored as
  // 1500, while 1500.5 is treated as absent and gives 6000.
  const Case cases[] = {
      {"defaults", "{}", "Untitled|NULL|6000|list|" + ts + "|NULL"},
      {"not an object", "[]", "Untitled|NULL|6000|list|" + ts + "|NULL"},
      {"a group", R"({"name":"G","kind":"group","position":-1})", "G|NULL|-1|group|" + ts + "|NULL"},
      {"kind of another case", R"({"kind":"Group"})", "Untitled|NULL|6000|list|" + ts + "|NULL"},
      {"a whole float position", R"({"position":1500.0})", "Untitled|NULL|1500|list|" + ts + "|NULL"},
      {"a fractional position", R"({"position":1500.5})", "Untitled|NULL|6000|list|" + ts + "|NULL"},
      {"under a parent", with_ref("parent_uuid", kL), "Untitled|2|1000|list|" + ts + "|NULL"},
      {"an unknown parent", R"({"parent_uuid":"nope"})", "Untitled|NULL|6000|list|" + ts + "|NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is removed outright instead of through a delete operation, because a tombstone would
    // block the next create. It also keeps the previous case's position out of the calculation: a
    // leftover 6000 would push the next default to 7000.
    exec("DELETE FROM lists WHERE uuid = '" + std::string(kM) + "'");
    ASSERT_EQ(apply("list", kM, "create", {}, c.value, kT1), "applied");
    EXPECT_EQ(cols("lists", kM, "name, parent_id, position, kind, updated_at, deleted_at"), c.row);
  }
  // A tombstone is never revived.
  ASSERT_EQ(apply("list", kM, "delete", {}, {}, kT2), "applied");
  // The snapshot is taken after the tombstone is written, so it covers both the ignored create at
  // the later kT3 and the create that fails because its value is not JSON.
  const std::string before = snapshot();
  EXPECT_EQ(apply("list", kM, "create", {}, R"({"name":"Again"})", kT3), "applied");
  EXPECT_TRUE(apply("list", kN, "create", {}, "nope").starts_with("invalid argument: "));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ListApplierTest, ListUpdatesLetANullUpdateTimeThrough) {
  create("list", kL, R"({"name":"L"})");
  create("list", kM, R"({"name":"M"})");
  // With no position given, kL was placed at 1000 + 1000 = 2000, after the inbox, and kM got id 3.
  // The cases below rely on both numbers.
  exec("UPDATE lists SET updated_at = NULL WHERE uuid = '" + std::string(kL) + "'");
  // Any time passes a NULL; afterwards the ordinary comparison holds.
  ASSERT_EQ(apply("list", kL, "update", "name", "\"Old\"", "2000-01-01 00:00:00.000"), "applied");
  EXPECT_EQ(cols("lists", kL, "name, updated_at"), "Old|2000-01-01 00:00:00.000");
  // The stored time is now exactly this one. An equal time is not newer, so the name stays "Old",
  // yet the operation still reports "applied".
  EXPECT_EQ(apply("list", kL, "update", "name", "\"Same\"", "2000-01-01 00:00:00.000"), "applied");
  EXPECT_EQ(cols("lists", kL, "name"), "Old");

  const std::string ts(kT1);
  struct Case {
    const char* field;
    std::string value;
    std::string result;
    std::string row;  // name, position, parent_id, updated_at
  };
  // The updated_at column separates a write from a dropped update. A null name or an unknown
  // parent leaves kT0 in place, whereas a null or non-string parent_uuid really clears the parent
  // and moves the time to kT1. An unusable position is written as 0 here, unlike in a create,
  // where it falls back to the default place.
  const Case cases[] = {
      {"name", "\"N\"", "applied", "N|2000|NULL|" + ts},
      {"name", "null", "applied", "L|2000|NULL|" + std::string(kT0)},
      {"name", "{", "invalid argument: ", "L|2000|NULL|" + std::string(kT0)},
      {"position", "1500", "applied", "L|1500|NULL|" + ts},
      {"position", "1500.5", "applied", "L|0|NULL|" + ts},
      {"position", "\"1500\"", "applied", "L|0|NULL|" + ts},
      {"position", " 7 ", "applied", "L|7|NULL|" + ts},
      {"parent_uuid", "\"" + std::string(kM) + "\"", "applied", "L|2000|3|" + ts},
      {"parent_uuid", "\"nope\"", "applied", "L|2000|NULL|" + std::string(kT0)},
      {"parent_uuid", "null", "applied", "L|2000|NULL|" + ts},
      {"parent_uuid", "5", "applied", "L|2000|NULL|" + ts},
      {"kind", "\"group\"", "unknown field", "L|2000|NULL|" + std::string(kT0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    // The whole row is reset before each case, including updated_at. Without that, the first
    // successful write would leave kT1 in the row and later cases would be stopped by the time
    // comparison.
    exec("UPDATE lists SET name = 'L', position = 2000, parent_id = NULL, updated_at = '" + std::string(kT0) +
         "' WHERE uuid = '" + std::string(kL) + "'");
    const std::string got = apply("list", kL, "update", c.field, c.value, kT1);
    // Only the prefix is compared, since the error texts carry further detail after it.
    EXPECT_TRUE(got.starts_with(c.result)) << got;
    EXPECT_EQ(cols("lists", kL, "name, position, parent_id, updated_at"), c.row);
  }
  EXPECT_EQ(apply("list", kL, "update", {}, {}, kT3), "invalid argument: update requires field");
  // The missing row is noticed before the missing field, so the same arguments that failed for kL
  // are accepted for kN.
  EXPECT_EQ(apply("list", kN, "update", {}, {}, kT3), "applied");
  // Operation names are matched by case, so "Create" is unknown.
  EXPECT_EQ(apply("list", kL, "Create"), "invalid argument: unknown list operation: Create");
}

// Builds the chain kL > kM > kN with a section and a task on the deepest list, so the delete has
// to travel two levels down and into two other tables. The second task names no list, lands in the
// inbox and must survive.
TEST_F(ListApplierTest, ListDeleteTombstonesTheWholeSubtree) {
  create("list", kL, R"({"name":"L"})");
  create("list", kM, with_ref("parent_uuid", kL, R"(,"name":"M")"));
  create("list", kN, with_ref("parent_uuid", kM, R"(,"name":"N")"));
  create("section", kS, with_ref("list_uuid", kN, R"(,"name":"S")"));
  create("task", kT, with_ref("list_uuid", kN, R"(,"title":"T","notes":"x")"));
  create("task", kT_, R"({"title":"In the inbox"})");
  // M was deleted earlier; the walk still reaches N below it.
  exec("UPDATE lists SET deleted_at = '" + std::string(kT1) + "', name = 'M' WHERE uuid = '" + std::string(kM) + "'");
  ASSERT_EQ(apply("list", kL, "delete", {}, {}, kT2), "applied");
  // A tombstone loses its name but keeps its position and kind, and both of its times become that
  // of the delete.
  EXPECT_EQ(cols("lists", kL, "deleted_at, updated_at, name, position, kind"),
            std::string(kT2) + "|" + std::string(kT2) + "||2000|list");
  // The earlier tombstone keeps its own time and its name: the walk passes through it without
  // rewriting it.
  EXPECT_EQ(cols("lists", kM, "deleted_at, name"), std::string(kT1) + "|M");
  EXPECT_EQ(cols("lists", kN, "deleted_at, name, parent_id"), std::string(kT2) + "||3");
  EXPECT_EQ(cols("sections", kS, "deleted_at, updated_at, name"), std::string(kT2) + "|" + std::string(kT2) + "|");
  EXPECT_EQ(cols("tasks", kT, "deleted_at, updated_at, title, notes"),
            std::string(kT2) + "|" + std::string(kT2) + "||");
  EXPECT_EQ(query("SELECT COUNT(*) FROM lists WHERE id = 1 AND deleted_at IS NULL"), "1");
  EXPECT_EQ(cols("tasks", kT_, "deleted_at, title"), "NULL|In the inbox");

  // Deleting again, even at a later time, and deleting an unknown uuid are both accepted and
  // change nothing.
  const std::string before = snapshot();
  EXPECT_EQ(apply("list", kL, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(apply("list", "no-such-list", "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ListApplierTest, SectionCreatesNeedTheirList) {
  create("list", kL, R"({"name":"L"})");
  create("section", kS, with_ref("list_uuid", kL, R"(,"position":2500)"));
  const std::string ts(kT1);
  struct Case {
    const char* name;
    std::string value;
    std::string row;  // list_id, name, position, updated_at, deleted_at, archived_at
  };
  // The section already stored at 2500 puts the default at 2500 + 1000 = 3500. The two delete and
  // archive keys are taken as any string, without a check that they are times, and other types
  // count as absent. Without a known list the operation is still "applied", but no row is stored,
  // which the expected "none" stands for.
  const Case cases[] = {
      {"after the live sections of the list", with_ref("list_uuid", kL), "2|Untitled|3500|" + ts + "|NULL|NULL"},
      {"every key", with_ref("list_uuid", kL, R"(,"name":"S","position":3,"deleted_at":"d","archived_at":"a")"),
       "2|S|3|" + ts + "|d|a"},
      {"keys of other types", with_ref("list_uuid", kL, R"(,"name":1,"position":"3","deleted_at":true)"),
       "2|Untitled|3500|" + ts + "|NULL|NULL"},
      {"no list", R"({"name":"S"})", "none"},
      {"an unknown list", R"({"list_uuid":"nope"})", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM sections WHERE uuid = '" + std::string(kS2) + "'");
    ASSERT_EQ(apply("section", kS2, "create", {}, c.value, kT1), "applied");
    EXPECT_EQ(cols("sections", kS2, "list_id, name, position, updated_at, deleted_at, archived_at"), c.row);
  }
  // A deleted list counts; its delete (at 'x') tombstones the section, as
  // it did the one it found.
  exec("DELETE FROM sections WHERE uuid = '" + std::string(kS2) + "'");
  exec("UPDATE lists SET deleted_at = 'x' WHERE uuid = '" + std::string(kL) + "'");
  exec("UPDATE sections SET deleted_at = 'x', name = '' WHERE uuid = '" + std::string(kS) + "'");
  ASSERT_EQ(apply("section", kS2, "create", {}, with_ref("list_uuid", kL), kT1), "applied");
  // The new section takes the list's 'x' for both times instead of kT1, and its name is cleared.
  // Its position is 1000, not 3500, because the only other section is tombstoned by now and no
  // longer counts.
  EXPECT_EQ(cols("sections", kS2, "list_id, name, position, updated_at, deleted_at"), "2||1000|x|x");
  ASSERT_EQ(apply("section", kS, "delete", {}, {}, kT2), "applied");
  const std::string before = snapshot();
  EXPECT_EQ(apply("section", kS, "create", {}, with_ref("list_uuid", kL), kT3), "applied");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ListApplierTest, SectionUpdatesUseTheStrictGate) {
  create("list", kL, R"({"name":"L"})");
  create("section", kS, with_ref("list_uuid", kL, R"(,"name":"S","position":10)"));
  const std::string ts(kT1);
  struct Case {
    const char* name;
    std::string stored;
    const char* field;
    std::string value;
    std::string result;
    std::string row;  // name, position, archived_at, updated_at
  };
  // Only a strictly newer time writes: the "equal time" case stores kT1 and applies kT1, so the
  // name stays "S". The unknown field is tried with kT0 stored, so that it gets past the time
  // comparison and reaches the field check. For archived_at, a value that is not a string clears
  // the column, and that counts as a write.
  const Case cases[] = {
      {"name", std::string(kT0), "name", "\"N\"", "applied", "N|10|NULL|" + ts},
      {"name of another type", std::string(kT0), "name", "3", "applied", "S|10|NULL|" + std::string(kT0)},
      {"equal time", std::string(kT1), "name", "\"N\"", "applied", "S|10|NULL|" + ts},
      {"position", std::string(kT0), "position", "true", "applied", "S|0|NULL|" + ts},
      {"archive", std::string(kT0), "archived_at", "\"2026-03-03\"", "applied", "S|10|2026-03-03|" + ts},
      {"unarchive", std::string(kT0), "archived_at", "false", "applied", "S|10|NULL|" + ts},
      {"not JSON", std::string(kT0), "archived_at", "[", "invalid argument: ", "S|10|NULL|" + std::string(kT0)},
      {"unknown field", std::string(kT0), "list_uuid", "\"x\"", "unknown field", "S|10|NULL|" + std::string(kT0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No WHERE clause is needed, since kS is the only section in this test.
    exec("UPDATE sections SET name = 'S', position = 10, archived_at = NULL, updated_at = '" + c.stored + "'");
    const std::string got = apply("section", kS, "update", c.field, c.value, kT1);
    EXPECT_TRUE(got.starts_with(c.result)) << got;
    EXPECT_EQ(cols("sections", kS, "name, position, archived_at, updated_at"), c.row);
  }
  EXPECT_EQ(apply("section", kS, "Delete"), "invalid argument: unknown section operation: Delete");
}

// Unlike a list delete, a section delete keeps its tasks: they lose their section_id but stay live
// in the same list.
TEST_F(ListApplierTest, SectionDeleteLeavesItsTasksUngrouped) {
  create("list", kL, R"({"name":"L"})");
  create("section", kS, with_ref("list_uuid", kL, R"(,"name":"S")"));
  create("task", kT, with_ref("list_uuid", kL, ",\"section_uuid\":\"" + std::string(kS) + "\""));
  ASSERT_EQ(apply("section", kS, "delete", {}, {}, kT2), "applied");
  EXPECT_EQ(cols("sections", kS, "deleted_at, updated_at, name"), std::string(kT2) + "|" + std::string(kT2) + "|");
  // The ungrouping is no edit of the task's: its own time stays.
  EXPECT_EQ(cols("tasks", kT, "section_id, list_id, deleted_at, updated_at"), "NULL|2|NULL|" + std::string(kT0));
  // The second delete comes at a later time and the other names a uuid never stored; neither may
  // touch a row.
  const std::string before = snapshot();
  EXPECT_EQ(apply("section", kS, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(apply("section", kS2, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace calyra_sync_engine
