/*
 * Follows sections through their life inside a list: which position a new one gets, how reordering
 * renumbers them, and what archiving, renaming and deleting write to the section and its tasks.
 * Calls that have to succeed are unwrapped with must(), refused ones are compared by their exact
 * error text. To see whether an operation stamps a row, a test first sets the time back with age()
 * and then checks whether it is still kLongAgo.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "support/db_test.h"
#include "support/reorder_cases.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

class Sections : public calyra_core::testing::DbTest {
 protected:
  std::int64_t add(std::string_view name, std::int64_t list_id = kInbox) {
    return must(section::add_section(conn(), list_id, name));
  }
  section::Section get(std::int64_t id) { return must(section::get_section(conn(), id)); }
  // The live sections of the inbox as (id, position), in listing order.
  std::vector<std::pair<std::int64_t, std::int64_t>> listed() {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& s : must(section::list_sections(conn(), kInbox))) out.emplace_back(s.id, s.position);
    return out;
  }
  // Table and column names cannot be bound as SQL parameters, so they are joined into the
  // statement, while the time and the id are bound.
  void age(std::string_view table, std::string_view column, std::int64_t id) {
    must(conn().execute("UPDATE " + std::string(table) + " SET " + std::string(column) + " = ?1 WHERE id = ?2",
                     {kLongAgo, id}));
  }
};

using Placed = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Each new section here lands 1000 past the last undeleted one. A still counts once archived, so B
// gets 2000; D gives up 4000 when deleted, so E gets 4000 again.
TEST_F(Sections, PositionsCountArchivedButNotDeletedSections) {
  auto a = add("  A ");
  EXPECT_EQ(get(a).position, 1000);
  EXPECT_EQ(get(a).name, "A");
  must(section::set_section_archived(conn(), a, true, kOpTime));
  auto b = add("B");
  EXPECT_EQ(get(b).position, 2000);
  EXPECT_EQ(get(add("C")).position, 3000);
  auto d = add("D");
  must(section::delete_section(conn(), d, kOpTime));
  EXPECT_EQ(get(add("E")).position, 4000);
  // The unknown list is refused by the foreign key, so this relies on the connection enforcing
  // foreign keys.
  EXPECT_EQ(error_of(section::add_section(conn(), 999, "x")), "sqlite: FOREIGN KEY constraint failed");
  auto s = get(b);
  EXPECT_EQ(must(section::get_section_by_uuid(conn(), s.uuid)), s);
  EXPECT_EQ(error_of(section::get_section(conn(), 999)), "sqlite: Query returned no rows");
}

TEST_F(Sections, ListingPutsArchivedLastAndBreaksTiesById) {
  auto archived = add("archived");  // 1000
  auto late = add("late");          // 2000
  auto tie1 = add("tie1");
  auto tie2 = add("tie2");
  must(conn().execute("UPDATE sections SET position = 5000 WHERE id IN (?1, ?2, ?3)", {late, tie1, tie2}));
  must(section::set_section_archived(conn(), archived, true, kOpTime));
  // The archived section has the lowest position and still comes last; the three at 5000 follow in
  // order of creation.
  EXPECT_EQ(listed(), (Placed{{late, 5000}, {tie1, 5000}, {tie2, 5000}, {archived, 1000}}));
}

TEST_F(Sections, Reorder) {
  for (const auto& tc : calyra_core::testing::kReorderCases) {
    SCOPED_TRACE(tc.name);
    auto list_id = must(list::add_task_list_with_kind(conn(), "L", std::nullopt, "list"));
    // A braced list is evaluated left to right, so A, B and C start at 1000, 2000 and 3000. The
    // new list for each case keeps earlier cases out of the numbering.
    std::int64_t ids[] = {add("A", list_id), add("B", list_id), add("C", list_id)};
    must(section::reorder_section(conn(), ids[tc.moved], ids[tc.target], tc.before));
    // expected[k] is the index in ids of the section that should end up in place k, so the
    // positions must be 1000, 2000 and 3000 again.
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(get(ids[tc.expected[k]]).position, static_cast<std::int64_t>(k + 1) * 1000);
    }
  }
}

TEST_F(Sections, ReorderRenumbersArchivedSectionsToo) {
  auto a = add("A"), b = add("B"), c3 = add("C");
  must(section::set_section_archived(conn(), b, true, kOpTime));
  age("sections", "updated_at", a);
  must(section::reorder_section(conn(), c3, a, true));
  EXPECT_EQ(listed(), (Placed{{c3, 1000}, {a, 2000}, {b, 3000}}));
  // A was only pushed from 1000 to 2000 by its neighbour's move, which does not count as an edit.
  EXPECT_EQ(get(a).updated_at, kLongAgo);
}

TEST_F(Sections, ReorderRefusals) {
  auto a = add("A"), b = add("B");
  auto other = must(list::add_task_list_with_kind(conn(), "Other", std::nullopt, "list"));
  auto elsewhere = add("X", other);
  EXPECT_EQ(error_of(section::reorder_section(conn(), a, elsewhere, true)),
            "invalid argument: reorder_section: sections are in different lists");
  // A deleted target still has its row but is refused with a message of its own, while an id
  // without a row gives the plain query error.
  must(section::delete_section(conn(), b, kOpTime));
  EXPECT_EQ(error_of(section::reorder_section(conn(), a, b, true)),
            "invalid argument: target section not found");
  EXPECT_EQ(error_of(section::reorder_section(conn(), a, 999, true)), "sqlite: Query returned no rows");
  // None of the three refusals may have renumbered anything.
  EXPECT_EQ(get(a).position, 1000);
}

TEST_F(Sections, DeleteDetachesItsTasksAndBlanksItsName) {
  auto s = add("S");
  auto live = must(task::add_task_with(conn(), kInbox, "live", s, std::nullopt));
  auto dead = must(task::add_task_with(conn(), kInbox, "dead", s, std::nullopt));
  must(task::delete_task(conn(), dead, kOpTime));
  age("tasks", "updated_at", live);
  auto before = must(task::get_task(conn(), live));

  must(section::delete_section(conn(), s, kOpTime));
  auto after = must(task::get_task(conn(), live));
  EXPECT_EQ(after.section_id, std::nullopt);
  EXPECT_EQ(after.position, before.position);
  // The ungrouping is no edit of the tasks': their update times stay.
  EXPECT_EQ(after.updated_at, kLongAgo);
  // Deleted tasks are detached too, so neither task still points at the section.
  EXPECT_EQ(must(task::get_task(conn(), dead)).section_id, std::nullopt);
  // The row outlives the deletion and can still be read by id, with its name blanked.
  auto row = get(s);
  EXPECT_EQ(row.name, "");
  EXPECT_TRUE(row.deleted_at);
  EXPECT_TRUE(listed().empty());

  // Deleting again keeps the first time and still detaches live tasks.
  age("sections", "deleted_at", s);
  // Puts the task back by hand, giving the second delete something to detach.
  must(conn().execute("UPDATE tasks SET section_id = ?1 WHERE id = ?2", {s, live}));
  must(section::delete_section(conn(), s, kOpTime));
  EXPECT_EQ(get(s).deleted_at, kLongAgo);
  EXPECT_EQ(must(task::get_task(conn(), live)).section_id, std::nullopt);
  // An id without a row is no error, here as for renaming and archiving.
  must(section::delete_section(conn(), 999, kOpTime));
}

TEST_F(Sections, ArchiveAndRenameStampTheRow) {
  auto s = add("S");
  must(section::set_section_archived(conn(), s, true, kOpTime));
  age("sections", "archived_at", s);
  must(section::set_section_archived(conn(), s, true, kOpTime));
  // Archiving again renews the time, unlike deleting again, which keeps the first one.
  EXPECT_GT(*get(s).archived_at, kLongAgo);
  must(section::set_section_archived(conn(), s, false, kOpTime));
  EXPECT_EQ(get(s).archived_at, std::nullopt);

  age("sections", "updated_at", s);
  must(section::rename_section(conn(), s, " \t ", kOpTime));
  // A name of white space is trimmed to nothing and stored, not refused.
  EXPECT_EQ(get(s).name, "");
  EXPECT_GT(get(s).updated_at, kLongAgo);
  must(section::rename_section(conn(), 999, "x", kOpTime));
  must(section::set_section_archived(conn(), 999, true, kOpTime));
}

}  // namespace
