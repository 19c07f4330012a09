/*
 * Runs the project commands against a real user database and checks what they answer, what they
 * store and what they refuse. Items and links are addressed by uuid and projects by number, and
 * most tests write through a command and read back through project_detail. Raw SQL is used for
 * states the commands themselves would not produce, and for rows that the detail leaves out.
 * Deletes are soft throughout: a deleted row vanishes from the answers but still resolves by its
 * uuid.
 */
#include "app_lib/commands/projects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/app_fixture.h"

namespace app_lib::commands {
namespace {

using testing::error_of;
using testing::ok;

using calyra_core::sql::Connection;

// Leaves out the open_user_database call that ProjectsTest makes, so the commands run with no
// database behind them.
class ProjectsWithoutDatabase : public testing::AppTest {};

// The ids and uuids name nothing, which does not matter: the missing database is reported before
// they are looked up.
TEST_F(ProjectsWithoutDatabase, EveryCommandAnswersNoDatabaseOpen) {
  AppState& s = state();
  const std::vector<std::pair<const char*, std::function<std::string()>>> calls = {
      {"add_project", [&] { return error_of(add_project(s, "x")); }},
      {"list_projects", [&] { return error_of(list_projects(s)); }},
      {"project_detail", [&] { return error_of(project_detail(s, 1)); }},
      {"set_project_name", [&] { return error_of(set_project_name(s, 1, "x")); }},
      {"set_project_status", [&] { return error_of(set_project_status(s, 1, "done")); }},
      {"delete_project", [&] { return error_of(delete_project(s, 1)); }},
      {"add_project_item",
       [&] {
         return error_of(add_project_item(s, std::nullopt, 1, std::nullopt, "x", std::nullopt, std::nullopt, false,
                                          0, std::nullopt));
       }},
      {"move_project_item", [&] { return error_of(move_project_item(s, "u", std::nullopt, 0)); }},
      {"delete_project_item", [&] { return error_of(delete_project_item(s, "u")); }},
      {"set_project_item_name", [&] { return error_of(set_project_item_name(s, "u", "x")); }},
      {"set_project_item_dates",
       [&] { return error_of(set_project_item_dates(s, "u", std::nullopt, std::nullopt, false)); }},
      {"set_project_item_notes", [&] { return error_of(set_project_item_notes(s, "u", "x")); }},
      {"set_project_item_percent", [&] { return error_of(set_project_item_percent(s, "u", 5)); }},
      {"set_project_item_na", [&] { return error_of(set_project_item_na(s, "u", true, std::nullopt)); }},
      {"set_project_item_position", [&] { return error_of(set_project_item_position(s, "u", 5)); }},
      {"add_project_link", [&] { return error_of(add_project_link(s, "a", "b", 0)); }},
      {"set_project_link_lag", [&] { return error_of(set_project_link_lag(s, "l", 1)); }},
      {"delete_project_link", [&] { return error_of(delete_project_link(s, "l")); }},
  };
  // Guards the table itself. A command added to or dropped from the list has to change this number
  // too.
  EXPECT_EQ(calls.size(), 18u);
  // The commands run here, not while the table is built, so each failure is reported with its own
  // name.
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), "no database open") << name;
}

class ProjectsTest : public testing::AppTest {
 protected:
  // The database must be open before the projects are added. Plan goes in first, and the list test
  // relies on it coming back first.
  void SetUp() override {
    open_user_database();
    plan = ok(add_project(state(), "Plan"));
    other = ok(add_project(state(), "Other"));
  }

  // A new item with the given uuid, under the parent uuid when one is given.
  void item(const std::string& uuid, std::int64_t project, std::optional<std::string> parent = std::nullopt,
            std::optional<std::int64_t> position = std::nullopt) {
    // ASSERT needs a void function and leaves only this helper, so the calling test goes on after
    // a failure. Percent is fixed at 0, and an empty position lets the command choose one.
    ASSERT_TRUE(add_project_item(state(), uuid, project, std::move(parent), "item " + uuid, std::nullopt,
                                 std::nullopt, false, 0, position));
  }
  // Looks through project_detail, so a deleted item or one in another project counts as missing.
  // The empty item returned after the recorded failure lets the test go on.
  ProjectItemDto item_in(std::int64_t project, const std::string& uuid) {
    for (const ProjectItemDto& i : ok(project_detail(state(), project)).items)
      if (i.uuid == uuid) return i;
    ADD_FAILURE() << "no live item " << uuid;
    return {};
  }
  std::string project_status(std::int64_t id) {
    for (const ProjectDto& p : ok(list_projects(state())))
      if (p.id == id) return p.status;
    // A text that is no status, so a missing project shows up plainly in the failed comparison.
    return "(none)";
  }
  // Bypasses the commands and their checks, which is how tests reach states such as a parent from
  // another project.
  void exec(const std::string& sql) {
    with_conn([&](const Connection& conn) { ASSERT_TRUE(conn.execute_batch(sql)) << sql; });
  }
  // Counts the rows of sync_log, so a test can show that a refused command left nothing there.
  std::int64_t log_size() { return query_int("SELECT COUNT(*) FROM sync_log"); }

  std::int64_t plan = 0, other = 0;
};

TEST_F(ProjectsTest, ListsProjectsAndAnEmptyDetail) {
  // The list keeps the order of adding. The uuid and position are taken from the answer because
  // they are generated, while the rest of the JSON is fixed text, key order included.
  const auto projects = ok(list_projects(state()));
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(to_json_text(projects[0]), "{\"id\":" + std::to_string(plan) + ",\"uuid\":\"" + projects[0].uuid +
                                           "\",\"name\":\"Plan\",\"description\":\"\",\"status\":\"active\","
                                           "\"position\":" + std::to_string(projects[0].position) + "}");
  EXPECT_EQ(projects[1].name, "Other");
  EXPECT_EQ(to_json_text(ok(project_detail(state(), plan))), "{\"items\":[],\"links\":[]}");
  // An id of no project gives the same empty detail as a project without items, not an error.
  EXPECT_EQ(to_json_text(ok(project_detail(state(), 999))), "{\"items\":[],\"links\":[]}");
}

TEST_F(ProjectsTest, StatusTextsMapByteForByteAndNothingIsRefused) {
  struct Case {
    const char* sent;
    const char* stored;
  };
  // Only the exact lower-case words are kept. A capital, a trailing space, an empty text or an
  // unknown word is stored as "active", and the call still succeeds.
  const std::vector<Case> cases = {
      {"done", "done"},       {"cancelled", "cancelled"}, {"on_hold", "on_hold"}, {"active", "active"},
      {"Done", "active"},     {"ON_HOLD", "active"},      {"", "active"},         {"paused", "active"},
      {"done ", "active"},
  };
  for (const Case& c : cases) {
    // Start from a status the case does not set, so "active" shows.
    ASSERT_TRUE(set_project_status(state(), plan, std::string(c.stored) == "cancelled" ? "done" : "cancelled"));
    // error_of gives "ok" for a call that succeeded, so an unknown status shows here as accepted,
    // not refused.
    EXPECT_EQ(error_of(set_project_status(state(), plan, c.sent)), "ok") << c.sent;
    EXPECT_EQ(project_status(plan), c.stored) << "'" << c.sent << "'";
  }
}

// Positions rise in steps of 1000 in the order of adding, which fixes the order of the items
// compared below.
TEST_F(ProjectsTest, DetailKeepsOnlyLinksBetweenLiveItemsAndNullsForeignParents) {
  item("A", plan, std::nullopt, 1000);
  item("B", plan, "A", 2000);
  item("C", plan, std::nullopt, 3000);
  item("D", plan, std::nullopt, 4000);
  item("E", plan, "B", 5000);
  item("F", plan, std::nullopt, 6000);
  item("X", other);
  const std::string kept = ok(add_project_link(state(), "A", "C", 2));
  const std::string to_deleted = ok(add_project_link(state(), "A", "D", 0));
  const std::string to_other = ok(add_project_link(state(), "C", "F", 0));
  // Rows as sync can leave them: D deleted with its link still live, F
  // moved to another project, B deleted under a live E.
  exec("UPDATE project_items SET deleted_at = '2026-01-01 00:00:00' WHERE uuid IN ('B', 'D')");
  // F leaves the plan while the link from C to F stays live, so one end of that link is now
  // outside the project.
  exec("UPDATE project_items SET project_id = " + std::to_string(other) + " WHERE uuid = 'F'");
  // move_project_item refuses a parent from another project, so this parent has to be set by SQL.
  exec("UPDATE project_items SET parent_id = (SELECT id FROM project_items WHERE uuid = 'X') WHERE uuid = 'C'");

  // B and D are deleted and F has moved, which leaves A, C and E. C's parent X is in the other
  // project and E's parent B is deleted, so both read as top-level items. Of the links, A to D and
  // C to F each lack a live end in this project, and A to C remains.
  const ProjectDetailDto detail = ok(project_detail(state(), plan));
  std::vector<std::pair<std::string, std::optional<std::string>>> items;
  for (const ProjectItemDto& i : detail.items) items.emplace_back(i.uuid, i.parent_uuid);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                       {"A", std::nullopt}, {"C", std::nullopt}, {"E", std::nullopt}}));
  ASSERT_EQ(detail.links.size(), 1u);
  EXPECT_EQ(detail.links[0], (ProjectLinkDto{kept, "A", "C", 2}));
  EXPECT_EQ(to_json_text(detail.links[0]),
            "{\"uuid\":\"" + kept + "\",\"predUuid\":\"A\",\"succUuid\":\"C\",\"lagDays\":2}");
  // The left-out links stay live.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM project_links WHERE deleted_at IS NULL AND uuid IN ('" + to_deleted +
                      "', '" + to_other + "')"),
            2);
  // Absent dates and parents are written as null rather than left out, and the keys are in camel
  // case.
  EXPECT_EQ(to_json_text(detail.items[0]),
            "{\"uuid\":\"A\",\"parentUuid\":null,\"name\":\"item A\",\"startDate\":null,\"endDate\":null,"
            "\"isMilestone\":false,\"percentComplete\":0,\"notApplicable\":false,\"notes\":\"\",\"position\":1000}");
}

TEST_F(ProjectsTest, ItemEditsReachTheNamedRow) {
  item("A", plan);
  item("B", plan);
  // One call covers several rules: the name is trimmed to "fresh", 250 percent is cut to 100, and
  // with no uuid or position given the command makes both.
  ASSERT_TRUE(add_project_item(state(), std::nullopt, plan, "A", "  fresh ", "2026-01-01", "2026-01-09", true, 250,
                               std::nullopt));
  ASSERT_TRUE(set_project_item_name(state(), "B", "Bee"));
  // Notes keep their outer spaces, unlike the name of a new item.
  ASSERT_TRUE(set_project_item_notes(state(), "B", " as typed "));
  ASSERT_TRUE(set_project_item_dates(state(), "B", "2026-02-01", std::nullopt, true));
  // Percent is held at 0 from below, so -5 is stored as 0.
  ASSERT_TRUE(set_project_item_percent(state(), "B", -5));
  // With no percent given, marking the item not applicable leaves its percent at 0.
  ASSERT_TRUE(set_project_item_na(state(), "B", true, std::nullopt));
  ASSERT_TRUE(set_project_item_position(state(), "B", 7));
  // Runs after set_project_item_position, so the 9 given here replaces the 7, and the final row
  // shows 9.
  ASSERT_TRUE(move_project_item(state(), "B", "A", 9));

  const ProjectItemDto b = item_in(plan, "B");
  EXPECT_EQ(b, (ProjectItemDto{"B", "A", "Bee", "2026-02-01", std::nullopt, true, 0, true, " as typed ", 9}));
  const auto items = ok(project_detail(state(), plan)).items;
  ASSERT_EQ(items.size(), 3u);
  // The new item's uuid is generated, so it is found by being longer than the one-letter "A" and
  // "B". The size check above ensures that there is a third item to find.
  const ProjectItemDto& fresh = *std::ranges::find_if(items, [](const auto& i) { return i.uuid.size() > 1; });
  EXPECT_EQ(fresh.position, 1000);  // the first child of A
  EXPECT_EQ(fresh.name, "fresh");
  EXPECT_EQ(fresh.parent_uuid, "A");
  EXPECT_EQ(fresh.percent_complete, 100);
  EXPECT_FALSE(fresh.uuid.empty());

  // An empty parent moves the item back to the top level.
  ASSERT_TRUE(move_project_item(state(), "B", std::nullopt, 11));
  EXPECT_EQ(item_in(plan, "B").parent_uuid, std::nullopt);
  // Clearing the mark can set a percent in the same call; here 0 becomes 40.
  ASSERT_TRUE(set_project_item_na(state(), "B", false, 40));
  EXPECT_EQ(item_in(plan, "B").percent_complete, 40);
}

// B sits under A and X is in the other project, which is the least setup that allows a subtree
// move, a cross-project move and a cross-project link to be tried.
TEST_F(ProjectsTest, UuidsResolveInOrderAndAFailedResolutionWritesNothing) {
  item("A", plan);
  item("B", plan, "A");
  item("X", other);
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"item of no row", [&] { return error_of(move_project_item(state(), "nope", "A", 5)); },
       "sqlite: Query returned no rows"},
      {"parent of no row", [&] { return error_of(move_project_item(state(), "B", "nope", 5)); },
       "sqlite: Query returned no rows"},
      {"new item under a parent of no row",
       [&] {
         return error_of(add_project_item(state(), "N", plan, "nope", "n", std::nullopt, std::nullopt, false, 0,
                                          std::nullopt));
       },
       "sqlite: Query returned no rows"},
      {"predecessor of no row", [&] { return error_of(add_project_link(state(), "nope", "B", 0)); },
       "sqlite: Query returned no rows"},
      {"successor of no row", [&] { return error_of(add_project_link(state(), "A", "nope", 0)); },
       "sqlite: Query returned no rows"},
      {"rename of no row", [&] { return error_of(set_project_item_name(state(), "nope", "x")); },
       "sqlite: Query returned no rows"},
      {"link of no row", [&] { return error_of(set_project_link_lag(state(), "nope", 3)); },
       "sqlite: Query returned no rows"},
      {"delete of a link of no row", [&] { return error_of(delete_project_link(state(), "nope")); },
       "sqlite: Query returned no rows"},
      {"self link", [&] { return error_of(add_project_link(state(), "A", "A", 0)); },
       "invalid argument: an item cannot depend on itself"},
      {"link across projects", [&] { return error_of(add_project_link(state(), "A", "X", 0)); },
       "invalid argument: links must connect items of the same project"},
      {"into its own subtree", [&] { return error_of(move_project_item(state(), "A", "B", 0)); },
       "invalid argument: cannot move an item into its own subtree"},
      {"into another project", [&] { return error_of(move_project_item(state(), "B", "X", 0)); },
       "invalid argument: cannot move an item into another project"},
      {"duplicate uuid",
       [&] {
         return error_of(add_project_item(state(), "A", plan, std::nullopt, "again", std::nullopt, std::nullopt,
                                          false, 0, std::nullopt));
       },
       "sqlite: UNIQUE constraint failed: project_items.uuid"},
  };
  // The cases share one database and can run in any order, because each one is shown to add no
  // item, link or log row.
  for (const Case& c : cases) {
    const std::int64_t log_before = log_size();
    const std::int64_t items_before = query_int("SELECT COUNT(*) FROM project_items");
    const std::int64_t links_before = query_int("SELECT COUNT(*) FROM project_links");
    EXPECT_EQ(c.run(), c.error) << c.name;
    EXPECT_EQ(log_size(), log_before) << c.name;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM project_items"), items_before) << c.name;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM project_links"), links_before) << c.name;
  }
  // Row counts cannot show a changed parent, so B is checked directly after the moves to "nope"
  // and X were refused.
  EXPECT_EQ(item_in(plan, "B").parent_uuid, "A");
}

TEST_F(ProjectsTest, LinksAnswerTheirUuidAndAreEditedByIt) {
  item("A", plan);
  item("B", plan);
  const std::string link = ok(add_project_link(state(), "A", "B", 3));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM project_links WHERE lag_days = 3 AND uuid = '" + link + "'"), 1);
  // The pair of items decides what counts as a duplicate: a lag of 1 instead of 3 does not make it
  // a new link.
  EXPECT_EQ(error_of(add_project_link(state(), "A", "B", 1)), "invalid argument: link already exists");
  // A negative lag is stored as given, not raised to 0.
  ASSERT_TRUE(set_project_link_lag(state(), link, -2));
  EXPECT_EQ(ok(project_detail(state(), plan)).links.at(0).lag_days, -2);
  ASSERT_TRUE(delete_project_link(state(), link));
  EXPECT_TRUE(ok(project_detail(state(), plan)).links.empty());
  // A deleted link is still found by its uuid.
  EXPECT_EQ(error_of(set_project_link_lag(state(), link, 5)), "ok");
  // The detail no longer shows the deleted link, so its new lag has to be read from the table.
  EXPECT_EQ(query_int("SELECT lag_days FROM project_links WHERE uuid = '" + link + "'"), 5);
}

TEST_F(ProjectsTest, ADeletedItemStillResolves) {
  item("A", plan);
  // The row stays in project_items with its uuid, which is why the rename below succeeds although
  // the detail is empty.
  ASSERT_TRUE(delete_project_item(state(), "A"));
  EXPECT_TRUE(ok(project_detail(state(), plan)).items.empty());
  EXPECT_EQ(error_of(set_project_item_name(state(), "A", "renamed")), "ok");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM project_items WHERE uuid = 'A' AND name = 'renamed'"), 1);
  ASSERT_TRUE(set_project_name(state(), plan, "Renamed"));
  ASSERT_TRUE(delete_project(state(), plan));
  // Deleting the plan takes it out of the list and leaves the other project.
  ASSERT_EQ(ok(list_projects(state())).size(), 1u);
}

}  // namespace
}  // namespace app_lib::commands
