/*
 * Checks the project model: name trimming, default values, positions, status texts, renaming, and
 * a delete that also marks the project's items and links. Tests create rows through the model
 * functions, act on them and read them back by id, which still works for deleted rows. Deletion is
 * a mark in deleted_at, so much of the checking compares that column with a known old time. The
 * last test makes one update fail, to show that a delete takes effect as a whole or not at all.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/project.h"
#include "calyra_core/models/project_item.h"
#include "calyra_core/models/project_link.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;
using project::ProjectStatus;

namespace {

class ProjectTest : public calyra_core::testing::DbTest {
 protected:
  std::int64_t item(std::int64_t project_id, std::string_view name) {
    return must(project_item::add_item(conn(), std::nullopt, project_id, std::nullopt, name, std::nullopt,
                                       std::nullopt, false, 0, std::nullopt));
  }
  // Marks a row deleted long ago, so a later delete visibly leaves it alone.
  void delete_long_ago(std::string_view table, std::int64_t id) {
    // SQL parameters can stand for values but not for table names, so the table is joined into the
    // text and must be a name the test itself supplies. Setting updated_at as well lets a test see
    // whether a later write touched the row.
    must(conn().execute(std::string("UPDATE ") + std::string(table) +
                            " SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2",
                        {kLongAgo, id}));
  }
};

TEST_F(ProjectTest, AddTrimsNameAndTakesDefaults) {
  auto id = must(project::add_project(conn(), " \t Launch\u00a0 "));
  auto blank = must(project::add_project(conn(), "   "));
  auto p = must(project::get_project(conn(), id));
  EXPECT_EQ(p.name, "Launch");
  EXPECT_EQ(p.status, "active");
  EXPECT_EQ(p.description, "");
  // Positions go up in steps of 1000: the first project gets 1000 and the blank one after it 2000.
  EXPECT_EQ(p.position, 1000);
  EXPECT_EQ(p.deleted_at, std::nullopt);
  // Nineteen characters is the length of a time written like "2000-01-01 00:00:00".
  EXPECT_EQ(p.created_at.size(), 19u);
  EXPECT_EQ(must(project::get_project(conn(), blank)).name, "");
  EXPECT_EQ(must(project::get_project(conn(), blank)).position, 2000);
}

TEST_F(ProjectTest, PositionsCountOnlyLiveProjects) {
  auto a = must(project::add_project(conn(), "a"));
  auto b = must(project::add_project(conn(), "b"));
  must(project::delete_project(conn(), b, kOpTime));
  auto c = must(project::add_project(conn(), "c"));
  // With b deleted, the highest live position is 1000 again, so c gets 2000 and not 3000.
  EXPECT_EQ(must(project::get_project(conn(), c)).position, 2000);

  auto listed = must(project::list_projects(conn()));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, a);
  EXPECT_EQ(listed[1].id, c);
  // A deleted project is still found by id.
  EXPECT_TRUE(must(project::get_project(conn(), b)).deleted_at.has_value());
}

TEST_F(ProjectTest, StatusTextsAndUnknownTextReadsActive) {
  // text is what gets parsed and stored is what the row must hold afterwards. The last two cases
  // are unknown texts, which fall back to Active instead of failing.
  struct Case {
    const char* text;
    ProjectStatus status;
    const char* stored;
  } cases[] = {{"active", ProjectStatus::Active, "active"},
               {"on_hold", ProjectStatus::OnHold, "on_hold"},
               {"done", ProjectStatus::Done, "done"},
               {"cancelled", ProjectStatus::Cancelled, "cancelled"},
               {"paused", ProjectStatus::Active, "active"},
               {"", ProjectStatus::Active, "active"}};
  auto id = must(project::add_project(conn(), "p"));
  // The cases share one project, so their order matters: "paused" follows "cancelled", and reading
  // "active" there proves that the fallback was really written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(project::status_from_text(c.text), c.status);
    must(project::set_project_status(conn(), id, project::status_from_text(c.text), kOpTime));
    EXPECT_EQ(must(project::get_project(conn(), id)).status, c.stored);
  }
}

TEST_F(ProjectTest, WritesToMissingIdsSucceedButLookupFails) {
  // These three writes match no row, which counts as success. Callers that need to know whether
  // the project exists have to look it up.
  must(project::rename_project(conn(), 42, "x", kOpTime));
  must(project::set_project_status(conn(), 42, ProjectStatus::Done, kOpTime));
  must(project::delete_project(conn(), 42, kOpTime));
  EXPECT_EQ(error_of(project::get_project(conn(), 42)), "sqlite: Query returned no rows");
  // Shows that none of the writes created the missing row.
  EXPECT_EQ(conn().query_row<std::int64_t>("SELECT COUNT(*) FROM projects").value(), 0);
}

TEST_F(ProjectTest, RenameTrimsAndReachesDeletedRows) {
  auto id = must(project::add_project(conn(), "old"));
  // Deleting first means the rename has to find the row by id alone, whatever its deletion mark.
  must(project::delete_project(conn(), id, kOpTime));
  must(project::rename_project(conn(), id, "  new  ", kOpTime));
  EXPECT_EQ(must(project::get_project(conn(), id)).name, "new");
}

TEST_F(ProjectTest, DeleteMarksItemsAndLinksAndKeepsEarlierMarks) {
  auto p = must(project::add_project(conn(), "p"));
  auto other = must(project::add_project(conn(), "other"));
  // a and b stay live until the project is deleted, while c and gone are marked beforehand. x and
  // y belong to a project that must not change.
  auto a = item(p, "a"), b = item(p, "b"), c = item(p, "c"), gone = item(p, "gone");
  auto x = item(other, "x"), y = item(other, "y");
  auto ab = must(project_link::add_link(conn(), a, b, 0));
  auto bc = must(project_link::add_link(conn(), b, c, 0));
  auto from_gone = must(project_link::add_link(conn(), gone, a, 0));
  auto xy = must(project_link::add_link(conn(), x, y, 0));
  delete_long_ago("project_items", gone);  // its link stays live
  delete_long_ago("project_links", bc);
  delete_long_ago("project_items", c);

  // The description is empty by default, so it needs a text here or the check for blanking would
  // pass without proving anything. The same goes for the dates below.
  must(conn().execute("UPDATE projects SET description = 'why' WHERE id = ?1", {p}));
  must(conn().execute("UPDATE project_items SET start_date = '2026-01-05', end_date = '2026-01-09' WHERE id = ?1", {a}));
  must(project::delete_project(conn(), p, kOpTime));

  const auto deleted = must(project::get_project(conn(), p));
  EXPECT_TRUE(deleted.deleted_at.has_value());
  EXPECT_EQ(deleted.name, "");
  EXPECT_EQ(deleted.description, "");
  for (auto id : {a, b}) EXPECT_TRUE(must(project_item::get_item(conn(), id)).deleted_at.has_value());
  // from_gone starts at an item that was already deleted, yet it is marked too: a link is not
  // skipped because one of its ends is gone.
  for (auto id : {ab, from_gone}) EXPECT_TRUE(must(project_link::get_link(conn(), id)).deleted_at.has_value());
  EXPECT_EQ(must(project_item::get_item(conn(), c)).deleted_at, kLongAgo);
  // An unchanged updated_at shows that the delete passed over the row and did not just write the
  // old mark back.
  EXPECT_EQ(must(project_item::get_item(conn(), c)).updated_at, kLongAgo);
  EXPECT_EQ(must(project_item::get_item(conn(), gone)).deleted_at, kLongAgo);
  EXPECT_EQ(must(project_link::get_link(conn(), bc)).deleted_at, kLongAgo);
  EXPECT_EQ(must(project_link::get_link(conn(), bc)).updated_at, kLongAgo);
  // The items are blanked, those deleted before kept; another project's
  // outline is untouched.
  const auto blanked = must(project_item::get_item(conn(), a));
  EXPECT_EQ(blanked.name, "");
  EXPECT_EQ(blanked.start_date, std::nullopt);
  EXPECT_EQ(blanked.end_date, std::nullopt);
  EXPECT_EQ(must(project_item::get_item(conn(), c)).name, "c");
  EXPECT_EQ(must(project_item::list_items(conn(), other)).size(), 2u);
  EXPECT_FALSE(must(project_link::get_link(conn(), xy)).deleted_at.has_value());
}

TEST_F(ProjectTest, FailedDeleteMarksNothing) {
  auto p = must(project::add_project(conn(), "p"));
  auto a = item(p, "a"), b = item(p, "b");
  auto ab = must(project_link::add_link(conn(), a, b, 0));
  // The last of the three updates fails, after links and items were marked.
  must(conn().execute_batch(
      "CREATE TRIGGER refuse_project_update BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'refused'); END"));

  // In SQLite, RAISE(ABORT) undoes the failing statement but leaves an open transaction and its
  // earlier changes in place. The marks on links and items go away only if the delete rolls back
  // its transaction.
  EXPECT_EQ(error_of(project::delete_project(conn(), p, kOpTime)), "sqlite: refused");
  // Autocommit is on only when no transaction is open. One left open would take in the writes that
  // follow.
  EXPECT_TRUE(conn().is_autocommit());
  EXPECT_FALSE(must(project_link::get_link(conn(), ab)).deleted_at.has_value());
  // list_items leaves out deleted items, so finding both means neither kept a mark.
  EXPECT_EQ(must(project_item::list_items(conn(), p)).size(), 2u);
}

}  // namespace
