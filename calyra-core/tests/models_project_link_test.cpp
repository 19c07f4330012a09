/*
 * Exercises the project_link model against a test database: adding a link, reading it, changing
 * its lag, soft-deleting it and listing the links of a project. The fixture seeds two projects and
 * four items, and the tests pass those ids to the model functions and read the rows back. The
 * helper must unwraps a result expected to succeed, while error_of gives the text of one expected
 * to fail. State such as an old deletion mark or a chosen uuid is written with plain SQL.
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

namespace {

class ProjectLinkTest : public calyra_core::testing::DbTest {
 protected:
  // Projects come first because each item is created with the id of its project.
  void SetUp() override {
    project_ = must(project::add_project(conn(), "p"));
    other_project_ = must(project::add_project(conn(), "q"));
    a_ = item(project_, "a");
    b_ = item(project_, "b");
    c_ = item(project_, "c");
    foreign_ = item(other_project_, "foreign");
  }
  std::int64_t item(std::int64_t project_id, std::string_view name) {
    return must(project_item::add_item(conn(), std::nullopt, project_id, std::nullopt, name, std::nullopt,
                                       std::nullopt, false, 0, std::nullopt));
  }
  // Has no filter on deleted_at, so soft-deleted links are counted too.
  std::int64_t link_count() { return conn().query_row<std::int64_t>("SELECT COUNT(*) FROM project_links").value(); }
  std::int64_t project_ = 0, other_project_ = 0, a_ = 0, b_ = 0, c_ = 0, foreign_ = 0;
};

TEST_F(ProjectLinkTest, AddStoresLinkWithLag) {
  auto id = must(project_link::add_link(conn(), a_, b_, -2));
  auto l = must(project_link::get_link(conn(), id));
  EXPECT_EQ(l.pred_id, a_);
  EXPECT_EQ(l.succ_id, b_);
  EXPECT_EQ(l.lag_days, -2);
  EXPECT_EQ(l.deleted_at, std::nullopt);
  EXPECT_EQ(must(project_link::get_link_by_uuid(conn(), l.uuid)).id, id);

  must(project_link::set_lag_days(conn(), id, 5, kOpTime));
  EXPECT_EQ(must(project_link::get_link(conn(), id)).lag_days, 5);
  // An update that matches no row still succeeds, and the lookup after it shows that no link 999
  // was created.
  must(project_link::set_lag_days(conn(), 999, 5, kOpTime));
  EXPECT_EQ(error_of(project_link::get_link(conn(), 999)), "sqlite: Query returned no rows");
}

TEST_F(ProjectLinkTest, RuleViolationsWriteNothing) {
  // The last case below collides with this link, and it is the one row the final count expects.
  must(project_link::add_link(conn(), a_, b_, 0));
  struct Case {
    std::int64_t pred, succ;
    const char* error;
  } cases[] = {
      {a_, a_, "invalid argument: an item cannot depend on itself"},
      {999, 999, "invalid argument: an item cannot depend on itself"},  // checked before any read
      {a_, 999, "sqlite: Query returned no rows"},
      {999, a_, "sqlite: Query returned no rows"},
      {a_, foreign_, "invalid argument: links must connect items of the same project"},
      {a_, b_, "invalid argument: link already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(error_of(project_link::add_link(conn(), c.pred, c.succ, 0)), c.error);
  }
  EXPECT_EQ(link_count(), 1);
}

TEST_F(ProjectLinkTest, ReversePairAndRelinkAfterDeleteAreAccepted) {
  auto ab = must(project_link::add_link(conn(), a_, b_, 0));
  // The duplicate rule looks at the direction: b to a is a different pair from a to b, so both may
  // be live together.
  must(project_link::add_link(conn(), b_, a_, 0));
  must(project_link::delete_link(conn(), ab, kOpTime));
  // The pair is free again once its earlier link is deleted. The old row stays, so the new link
  // has its own uuid.
  auto again = must(project_link::add_link(conn(), a_, b_, 1));
  EXPECT_NE(must(project_link::get_link(conn(), again)).uuid, must(project_link::get_link(conn(), ab)).uuid);
  // Deleted items may still be linked.
  must(project_item::delete_item(conn(), c_, kOpTime));
  must(project_link::add_link(conn(), a_, c_, 0));
}

TEST_F(ProjectLinkTest, DeleteKeepsFirstMark) {
  auto id = must(project_link::add_link(conn(), a_, b_, 0));
  // A date far in the past makes it visible if the delete below writes the mark again.
  must(conn().execute("UPDATE project_links SET deleted_at = '2000-01-01 00:00:00' WHERE id = ?1", {id}));
  must(project_link::delete_link(conn(), id, kOpTime));
  must(project_link::delete_link(conn(), 999, kOpTime));
  EXPECT_EQ(must(project_link::get_link(conn(), id)).deleted_at, "2000-01-01 00:00:00");
}

TEST_F(ProjectLinkTest, ListHoldsLiveLinksOfTheProjectByUuid) {
  auto ab = must(project_link::add_link(conn(), a_, b_, 0));
  auto bc = must(project_link::add_link(conn(), b_, c_, 0));
  auto ac = must(project_link::add_link(conn(), a_, c_, 0));
  must(project_link::delete_link(conn(), ac, kOpTime));
  auto foreign2 = item(other_project_, "foreign2");
  must(project_link::add_link(conn(), foreign_, foreign2, 0));
  // The prefixes turn the order round: ab now starts with 'f' and bc with '0', so bc sorts first
  // although ab was added first. A list ordered by id would fail here.
  must(conn().execute("UPDATE project_links SET uuid = 'f' || uuid WHERE id = ?1", {ab}));
  must(conn().execute("UPDATE project_links SET uuid = '0' || uuid WHERE id = ?1", {bc}));

  auto links = must(project_link::list_links(conn(), project_));
  // Four links exist, but ac is deleted and the last one belongs to the other project, which
  // leaves two.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].id, bc);
  EXPECT_EQ(links[1].id, ab);
}

}  // namespace
