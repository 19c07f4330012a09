// The project mutations: the exact operations of projects, items and links,
// one delete whatever the model cascades, and refusals that record nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/project.h"
#include "calyra_core/models/project.h"
#include "calyra_core/models/project_item.h"
#include "calyra_core/models/project_link.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::testing {
namespace {

namespace project = calyra_core::models::project;
namespace item = calyra_core::models::project_item;
namespace link = calyra_core::models::project_link;
using mutations::MutationResult;
using Rows = std::vector<LogRow>;

// Gives each test two projects and helpers that turn the local ids returned by models and
// mutations into the uuids the log names rows by. Because the set-up goes through the models, the
// log starts empty and a test can compare the whole of log_rows() with the operations it expects.
class ProjectMutationTest : public MutationTest {
 protected:
  void SetUp() override {
    plan = must(project::add_project(conn(), "Plan"));
    other = must(project::add_project(conn(), "Other"));
    plan_uuid = must(project::get_project(conn(), plan)).uuid;
  }
  // Written through the models alone, so nothing is logged.
  std::int64_t add_item(std::string_view name, std::optional<std::int64_t> parent = std::nullopt,
                        std::int64_t in_project = 0) {
    // A default argument cannot name a non-static member, so in_project uses 0 to stand for plan.
    return must(item::add_item(conn(), std::nullopt, in_project ? in_project : plan, parent, name, std::nullopt,
                               std::nullopt, false, 0, std::nullopt));
  }
  // This also works for an item that is already deleted: get_item still returns the row, with
  // deleted_at set, which the delete test relies on when it builds its expected rows.
  std::string item_uuid(std::int64_t id) { return must(item::get_item(conn(), id)).uuid; }
  std::string link_uuid(std::int64_t id) { return must(link::get_link(conn(), id)).uuid; }
  std::string project_uuid(std::int64_t id) { return must(project::get_project(conn(), id)).uuid; }
  // SQL parameters can stand for values but not for a table name, so the table is joined into the
  // text while the uuid is bound.
  std::string updated_at(std::string_view table, std::string_view uuid) {
    // The table comes from the test's own fixed list.
    return must(conn().query_row<std::string>("SELECT updated_at FROM " + std::string(table) + " WHERE uuid = ?1",
                                              {std::string(uuid)}));
  }

  std::int64_t plan = 0, other = 0;
  std::string plan_uuid;
};

// A create has no field, since it describes the whole row; its value is the JSON text of the
// members. That text is compared exactly, so the expected strings must keep the keys in
// alphabetical order and add no spaces.
LogRow create(const char* type, const std::string& uuid, std::string value) {
  return LogRow{type, uuid, "create", std::nullopt, std::move(value)};
}
// A delete carries neither field nor value: the type and uuid are all it records.
LogRow removal(const char* type, const std::string& uuid) {
  return LogRow{type, uuid, "delete", std::nullopt, std::nullopt};
}

// --- Creating -----------------------------------------------------------------

TEST_F(ProjectMutationTest, AddProjectRecordsItsFourMembers) {
  must(project::delete_project(conn(), other, kOpTime));  // a deleted project takes no place
  const std::int64_t id = must(mutations::add_project(conn(), "  Move house ", fake.hook()));
  const std::string uuid = project_uuid(id);
  // Plan is the only live project left, so the new one lands one step of 1000 after it, at 2000.
  // Had the deleted project counted, the position would be higher. The name is recorded without
  // its outer spaces.
  EXPECT_EQ(log_rows(), (Rows{create("project", uuid,
                                     R"({"description":"","name":"Move house","position":2000,"status":"active"})")}));
  // The stored row and its log entry must carry the same time, not two separate readings of the
  // clock.
  EXPECT_EQ(updated_at("projects", uuid), last_timestamp());
}

TEST_F(ProjectMutationTest, AddItemRecordsItsEightMembers) {
  // These two rows fix the positions expected below: "Phase 1" is the first top-level item and
  // "earlier step" the first child under it, so an item appended after either of them gets 2000.
  const std::int64_t parent = add_item("Phase 1");
  add_item("earlier step", parent);
  struct Case {
    const char* name;
    std::optional<std::int64_t> parent;
    std::optional<std::string> uuid;
    std::optional<std::string> start, end;
    bool milestone;
    std::int64_t percent;
    std::optional<std::int64_t> position;
    // The value with "#" standing for the item's own parent uuid text.
    std::string value;
  };
  const std::string parent_uuid = item_uuid(parent);
  // The cases share one database and run in order. The second puts a child at 500, yet the third
  // still gets 2000: the new place follows the highest sibling position (1000 + 1000), not the
  // number of siblings. Percentages are clamped before they are recorded, so 150 becomes 100 and
  // -5 becomes 0.
  const std::vector<Case> cases = {
      {"top level, after the live top-level items", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
       0, std::nullopt,
       R"({"end_date":null,"is_milestone":false,"name":"Design","parent_uuid":null,"percent_complete":0,)"
       R"("position":2000,"project_uuid":")" + plan_uuid + R"(","start_date":null})"},
      {"under a parent, the caller's uuid and position, over 100", parent, "5d0c3f9e-8a6b-4c1d-9e2f-0a1b2c3d4e5f",
       "2026-02-01", "2026-02-01", true, 150, 500,
       R"({"end_date":"2026-02-01","is_milestone":true,"name":"Design","parent_uuid":")" + parent_uuid +
           R"(","percent_complete":100,"position":500,"project_uuid":")" + plan_uuid +
           R"(","start_date":"2026-02-01"})"},
      {"after the parent's last child, below 0", parent, std::nullopt, "2026-03-01", std::nullopt, false, -5,
       std::nullopt,
       R"({"end_date":null,"is_milestone":false,"name":"Design","parent_uuid":")" + parent_uuid +
           R"(","percent_complete":0,"position":2000,"project_uuid":")" + plan_uuid +
           R"(","start_date":"2026-03-01"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = must(mutations::add_project_item(conn(), plan, c.parent, "  Design ", c.uuid, c.start,
                                                             c.end, c.milestone, c.percent, c.position, fake.hook()));
    const std::string uuid = item_uuid(id);
    // This checks something only when the case supplies a uuid; otherwise value_or falls back to
    // the row's own uuid and the comparison holds by itself.
    EXPECT_EQ(uuid, c.uuid.value_or(uuid));
    const Rows rows = log_rows();
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), create("project_item", uuid, c.value));
    EXPECT_EQ(updated_at("project_items", uuid), last_timestamp());
  }
  // One row for each add and none for the two items set up through the model.
  EXPECT_EQ(log_rows().size(), cases.size());
}

TEST_F(ProjectMutationTest, AddLinkRecordsLagAndBothItemsAndTakesTheReverseLink) {
  const std::int64_t a = add_item("A");
  const std::int64_t b = add_item("B");
  // A link is an ordered pair, so b to a is not a duplicate of a to b, and this mutation accepts
  // both even though together they form a loop. A negative lag is kept with its sign.
  const std::int64_t forward = must(mutations::add_project_link(conn(), a, b, -2, fake.hook()));
  const std::int64_t reverse = must(mutations::add_project_link(conn(), b, a, 0, fake.hook()));
  EXPECT_EQ(log_rows(),
            (Rows{create("project_link", link_uuid(forward),
                         R"({"lag_days":-2,"pred_uuid":")" + item_uuid(a) + R"(","succ_uuid":")" + item_uuid(b) + "\"}"),
                  create("project_link", link_uuid(reverse),
                         R"({"lag_days":0,"pred_uuid":")" + item_uuid(b) + R"(","succ_uuid":")" + item_uuid(a) +
                             "\"}")}));
}

// --- Updates --------------------------------------------------------------------

TEST_F(ProjectMutationTest, UpdatesRecordTheStoredValue) {
  const std::int64_t id = add_item("Step");
  const std::int64_t next = add_item("Next");
  const std::int64_t l = must(link::add_link(conn(), id, next, 1));
  // Dates, milestone flag and percentage start out set, so the clearing and zeroing cases below
  // have something to change. These model calls log nothing.
  must(item::set_item_dates(conn(), id, "2026-01-01", "2026-01-09", true, kOpTime));
  must(item::set_percent_complete(conn(), id, 30, kOpTime));
  struct Case {
    const char* name;
    // The lambdas capture by reference and run later, in the loop, so the ids and the fixture they
    // use must still be alive then.
    std::function<MutationResult<void>()> mutate;
    const char* type;
    std::string uuid;
    const char* field;
    std::string value;
  };
  const std::string step = item_uuid(id);
  // The cases run in order on the same rows, and each value is what the log must hold after
  // normalising: names are trimmed while notes keep their spaces and line breaks, and percentages
  // are clamped to 0..100 while position and lag may be negative. "dates" and "progress" each
  // group several members into one operation, and "progress" leaves out percent_complete when the
  // caller gives none.
  const std::vector<Case> cases = {
      {"project name trimmed", [&] { return mutations::set_project_name(conn(), plan, " Launch ", fake.hook()); },
       "project", plan_uuid, "name", R"("Launch")"},
      {"project status",
       [&] { return mutations::set_project_status(conn(), plan, project::ProjectStatus::OnHold, fake.hook()); },
       "project", plan_uuid, "status", R"("on_hold")"},
      {"item name trimmed", [&] { return mutations::set_project_item_name(conn(), id, "\tBuild ", fake.hook()); },
       "project_item", step, "name", R"("Build")"},
      {"item notes as given",
       [&] { return mutations::set_project_item_notes(conn(), id, " two\nlines \"quoted\" ", fake.hook()); },
       "project_item", step, "notes", R"(" two\nlines \"quoted\" ")"},
      {"dates set",
       [&] { return mutations::set_project_item_dates(conn(), id, "2026-04-01", "2026-04-30", true, fake.hook()); },
       "project_item", step, "dates", R"({"end_date":"2026-04-30","is_milestone":true,"start_date":"2026-04-01"})"},
      {"dates cleared",
       [&] { return mutations::set_project_item_dates(conn(), id, std::nullopt, std::nullopt, false, fake.hook()); },
       "project_item", step, "dates", R"({"end_date":null,"is_milestone":false,"start_date":null})"},
      {"percent over 100", [&] { return mutations::set_project_item_percent(conn(), id, 150, fake.hook()); },
       "project_item", step, "percent_complete", "100"},
      {"percent below 0", [&] { return mutations::set_project_item_percent(conn(), id, -5, fake.hook()); },
       "project_item", step, "percent_complete", "0"},
      {"not applicable without a percentage",
       [&] { return mutations::set_project_item_na(conn(), id, true, std::nullopt, fake.hook()); }, "project_item",
       step, "progress", R"({"not_applicable":true})"},
      {"applicable again at 40",
       [&] { return mutations::set_project_item_na(conn(), id, false, 40, fake.hook()); }, "project_item", step,
       "progress", R"({"not_applicable":false,"percent_complete":40})"},
      {"not applicable at a clamped 100",
       [&] { return mutations::set_project_item_na(conn(), id, true, 140, fake.hook()); }, "project_item", step,
       "progress", R"({"not_applicable":true,"percent_complete":100})"},
      {"position as given", [&] { return mutations::set_project_item_position(conn(), id, -7, fake.hook()); },
       "project_item", step, "position", "-7"},
      {"link lag", [&] { return mutations::set_project_link_lag(conn(), l, -3, fake.hook()); }, "project_link",
       link_uuid(l), "lag_days", "-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases have already logged rows, so the count is taken again each time to show that
    // this mutation adds exactly one.
    const std::size_t before = log_rows().size();
    must(c.mutate());
    const Rows rows = log_rows();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back(), (LogRow{c.type, c.uuid, "update", c.field, c.value}));
  }
}

TEST_F(ProjectMutationTest, MoveRecordsParentAndStoredPosition) {
  const std::int64_t phase = add_item("Phase");
  const std::int64_t id = add_item("Step");
  // The child stays under the step while the step moves. It gets no operation of its own, which
  // the comparison with the whole log below confirms.
  add_item("child of the step", id);
  must(mutations::move_project_item(conn(), id, phase, 500, fake.hook()));
  // No parent means a move back to the top level, recorded as an explicit null and not by leaving
  // the member out.
  must(mutations::move_project_item(conn(), id, std::nullopt, 3000, fake.hook()));
  const std::string step = item_uuid(id);
  EXPECT_EQ(log_rows(),
            (Rows{LogRow{"project_item", step, "update", "move",
                         R"({"parent_uuid":")" + item_uuid(phase) + R"(","position":500})"},
                  LogRow{"project_item", step, "update", "move", R"({"parent_uuid":null,"position":3000})"}}));
}

// --- Deletes --------------------------------------------------------------------

TEST_F(ProjectMutationTest, EachDeleteRecordsOneOperationWhateverTheModelCascades) {
  std::vector<std::int64_t> items;
  for (int i = 0; i < 10; ++i) {
    // Every odd item is the child of the one before it.
    const std::optional<std::int64_t> parent = i % 2 ? std::optional(items.back()) : std::nullopt;
    // The result is five pairs: items 0, 2, 4, 6 and 8 are top-level, and 1, 3, 5, 7 and 9 are
    // their children.
    items.push_back(add_item("item " + std::to_string(i), parent));
  }
  // Links 0 to 5, 1 to 6 and so on up to 4 to 9, so each joins items of two different pairs. The
  // plan now holds ten items and five links for its deletion to reach.
  for (int i = 0; i < 5; ++i) must(link::add_link(conn(), items[i], items[i + 5], i));
  // These rows belong to the other project, so they outlive the deletion of plan and can be
  // deleted one by one afterwards.
  const std::int64_t keep = add_item("kept", std::nullopt, other);
  const std::int64_t keep_child = add_item("kept child", keep, other);
  const std::int64_t keep_link = must(link::add_link(conn(), keep, keep_child, 0));

  must(mutations::delete_project(conn(), plan, fake.hook()));
  EXPECT_EQ(log_rows(), (Rows{removal("project", plan_uuid)}));
  // Item 9 is a child of item 8 and was not named in the call, so its deleted_at shows that the
  // cascade ran although the log holds just the project's row.
  EXPECT_TRUE(must(item::get_item(conn(), items[9])).deleted_at.has_value());

  // A second delete of the same row records again.
  must(mutations::delete_project_item(conn(), keep_child, fake.hook()));
  must(mutations::delete_project_item(conn(), keep_child, fake.hook()));
  // The link can still be deleted, and recorded, after keep_child at one of its ends has been
  // deleted.
  must(mutations::delete_project_link(conn(), keep_link, fake.hook()));
  EXPECT_EQ(log_rows(), (Rows{removal("project", plan_uuid), removal("project_item", item_uuid(keep_child)),
                              removal("project_item", item_uuid(keep_child)),
                              removal("project_link", link_uuid(keep_link))}));
}

// --- Refusals -------------------------------------------------------------------

TEST_F(ProjectMutationTest, RefusalsAndMissingRowsRecordNothing) {
  const std::int64_t a = add_item("A");
  const std::int64_t b = add_item("B");
  const std::int64_t child = add_item("child of A", a);
  const std::int64_t elsewhere = add_item("elsewhere", std::nullopt, other);
  // Makes a to b an existing link, so the later attempt with lag 5 is refused: the lag does not
  // make it a different link.
  must(link::add_link(conn(), a, b, 0));
  const std::string taken = item_uuid(b);
  // Varies just the project, parent and uuid; the other arguments are valid, so a refusal comes
  // from one of these three.
  auto add_in = [&](std::int64_t in_project, std::optional<std::int64_t> parent,
                    const std::optional<std::string>& uuid) {
    return error_of(mutations::add_project_item(conn(), in_project, parent, "x", uuid, std::nullopt, std::nullopt,
                                                false, 0, std::nullopt, fake.hook()));
  };
  // Each case pairs a call with the exact error text it must give. The id 999 is far above the few
  // rows made here and stands for a missing row. Linking 999 to itself reports the self-link and
  // not a missing row, which fixes the order of the checks. A missing project or parent on add
  // surfaces as a foreign key error, while the other missing ids end in a query that finds no row.
  expect_refused({
      {"link to itself", [&] { return error_of(mutations::add_project_link(conn(), a, a, 0, fake.hook())); },
       "invalid argument: an item cannot depend on itself"},
      {"link to itself comes before any read",
       [&] { return error_of(mutations::add_project_link(conn(), 999, 999, 0, fake.hook())); },
       "invalid argument: an item cannot depend on itself"},
      {"link to no item", [&] { return error_of(mutations::add_project_link(conn(), a, 999, 0, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"link across projects",
       [&] { return error_of(mutations::add_project_link(conn(), a, elsewhere, 0, fake.hook())); },
       "invalid argument: links must connect items of the same project"},
      {"second link of the pair", [&] { return error_of(mutations::add_project_link(conn(), a, b, 5, fake.hook())); },
       "invalid argument: link already exists"},
      {"move into another project",
       [&] { return error_of(mutations::move_project_item(conn(), a, elsewhere, 0, fake.hook())); },
       "invalid argument: cannot move an item into another project"},
      {"move under its own child",
       [&] { return error_of(mutations::move_project_item(conn(), a, child, 0, fake.hook())); },
       "invalid argument: cannot move an item into its own subtree"},
      {"move under itself", [&] { return error_of(mutations::move_project_item(conn(), a, a, 0, fake.hook())); },
       "invalid argument: cannot move an item into its own subtree"},
      {"move of no item", [&] { return error_of(mutations::move_project_item(conn(), 999, a, 0, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"item of no project", [&] { return add_in(999, std::nullopt, std::nullopt); },
       "sqlite: FOREIGN KEY constraint failed"},
      {"item under no parent", [&] { return add_in(plan, 999, std::nullopt); },
       "sqlite: FOREIGN KEY constraint failed"},
      {"item with a taken uuid", [&] { return add_in(plan, std::nullopt, taken); },
       "sqlite: UNIQUE constraint failed: project_items.uuid"},
      {"rename of no project", [&] { return error_of(mutations::set_project_name(conn(), 999, "x", fake.hook())); },
       "sqlite: Query returned no rows"},
      {"percent of no item",
       [&] { return error_of(mutations::set_project_item_percent(conn(), 999, 5, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"lag of no link", [&] { return error_of(mutations::set_project_link_lag(conn(), 999, 5, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"delete of no project", [&] { return error_of(mutations::delete_project(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"delete of no item", [&] { return error_of(mutations::delete_project_item(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"delete of no link", [&] { return error_of(mutations::delete_project_link(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
  });
}

TEST_F(ProjectMutationTest, AFailingHookLeavesNoItem) {
  // Taken after SetUp, so it already holds the two projects and the later comparison covers them
  // as well as the new item.
  const std::string before = snapshot();
  fake.fail_at = 0;
  // The arguments are valid, so the hook's error is the only reason to refuse. The caller must get
  // that error unchanged, and the database must end up as it was, with neither an item nor a log
  // row left behind.
  EXPECT_EQ(error_of(mutations::add_project_item(conn(), plan, std::nullopt, "x", std::nullopt, std::nullopt,
                                                 std::nullopt, false, 0, std::nullopt, fake.hook())),
            "vault 'Private' is locked");
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace calyra_app_shared::testing
