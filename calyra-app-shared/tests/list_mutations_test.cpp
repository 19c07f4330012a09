// The list mutations: the exact operations of each, the order of the
// operations a reorder or a move records, and that a refusal or a failure
// part-way leaves the database as it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/list.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::testing {
namespace {

namespace list = calyra_core::models::list;
namespace task = calyra_core::models::task;
using Rows = std::vector<LogRow>;

// Expected log row for a change to a list. `value` is finished JSON text: a position is passed as
// bare digits, a string with its quotes.
LogRow update(const std::string& uuid, const char* field, std::string value) {
  return LogRow{"list", uuid, "update", field, std::move(value)};
}

// Adds the quotes but escapes nothing, which is enough for the uuids it is used on. A name with
// quotes in it needs its escapes written out, as in the rename test.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class ListMutationTest : public MutationTest {
 protected:
  // Written through the model alone, so nothing is logged.
  std::int64_t add(std::string_view name, std::optional<std::int64_t> parent = std::nullopt,
                   std::string_view kind = "list") {
    return must(list::add_task_list_with_kind(conn(), name, parent, kind));
  }
  // Also returns deleted lists, which the delete test needs to see the mark on a sublist.
  list::TaskList row(std::int64_t id) { return must(list::get_list(conn(), id)); }
  std::string uuid(std::int64_t id) { return row(id).uuid; }
  std::string updated_at(std::int64_t id) {
    return must(conn().query_row<std::string>("SELECT updated_at FROM lists WHERE id = ?1", {id}));
  }
};

// --- Creating, renaming, deleting -------------------------------------------

TEST_F(ListMutationTest, CreateValuesHaveKindNameAndParentOnly) {
  const std::int64_t group = add("Areas", std::nullopt, "group");
  // Gives the group a child, so that "Garden" below is not the first one. Its create value must
  // still have no position member.
  add("older sibling", group);
  struct Case {
    const char* name;
    std::string_view list_name;
    std::optional<std::int64_t> parent;
    std::string_view kind;
    // The whole expected JSON. The parent appears by uuid, or as null at the top level, never by
    // its row id.
    std::string value;
  };
  const std::vector<Case> cases = {
      {"top-level list, name trimmed", "  Work ", std::nullopt, "list",
       R"({"kind":"list","name":"Work","parent_uuid":null})"},
      {"group", "Life", std::nullopt, "group", R"({"kind":"group","name":"Life","parent_uuid":null})"},
      {"under a group, after a sibling", "Garden", group, "list",
       R"({"kind":"list","name":"Garden","parent_uuid":")" + uuid(group) + "\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = must(mutations::add_task_list(conn(), c.list_name, c.parent, c.kind, fake.hook()));
    const Rows rows = log_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), (LogRow{"list", uuid(id), "create", std::nullopt, c.value}));
    EXPECT_EQ(updated_at(id), last_timestamp());
  }
  // Three cases, three entries: the two lists added above through the model are not in the log.
  EXPECT_EQ(log_rows().size(), cases.size());
}

TEST_F(ListMutationTest, RenameRecordsTheTrimmedName) {
  const std::int64_t id = add("Work");
  // The outer spaces go, the inner quotes stay. The log holds the name as a JSON string with
  // escaped quotes, while the row holds the plain text.
  must(mutations::rename_task_list(conn(), id, "  Office \"A\" ", fake.hook()));
  EXPECT_EQ(log_rows(), (Rows{update(uuid(id), "name", R"("Office \"A\"")")}));
  EXPECT_EQ(row(id).name, "Office \"A\"");
  EXPECT_EQ(updated_at(id), last_timestamp());
}

TEST_F(ListMutationTest, DeletingAListWithSublistsAndTasksRecordsOneDelete) {
  // Three levels and a task, so that the delete has something to cascade to at more than one
  // depth.
  const std::int64_t group = add("Areas", std::nullopt, "group");
  const std::int64_t child = add("Garden", group);
  add("Grandchild", child);
  must(task::add_task_with(conn(), child, "weed", std::nullopt, std::nullopt));
  const std::string group_uuid = uuid(group);
  must(mutations::delete_task_list(conn(), group, fake.hook()));
  // The sublist is deleted too, as the next check shows, but the log names just the group that the
  // caller asked to delete.
  EXPECT_EQ(log_rows(), (Rows{LogRow{"list", group_uuid, "delete", std::nullopt, std::nullopt}}));
  EXPECT_TRUE(row(child).deleted_at.has_value());
  // A second delete of the same row records again.
  must(mutations::delete_task_list(conn(), group, fake.hook()));
  EXPECT_EQ(log_rows().size(), 2u);
}

// --- Reorders and moves ------------------------------------------------------

// The forest every move starts from (the seeded Inbox is a top-level list
// too):
//   Inbox, Work, Home, Areas (group)
//   Areas: Garden, Health
//   Work:  Reports (its only child)
class ListMoveTest : public ListMutationTest {
 protected:
  // Order matters here: siblings take their places in the order they are added, and the expected
  // positions below build on it, for example Garden before Health in Areas.
  void SetUp() override {
    work = add("Work");
    home = add("Home");
    areas = add("Areas", std::nullopt, "group");
    garden = add("Garden", areas);
    health = add("Health", areas);
    reports = add("Reports", work);
    // Not siblings of anyone: a deleted list at the top level and in Areas.
    must(list::delete_list(conn(), add("gone"), kOpTime));
    must(list::delete_list(conn(), add("gone too", areas), kOpTime));
  }

  // "position" of every live list under `parent`, in the order the database
  // returns them for the sibling selection, which asks for no order: the
  // recording must follow it.
  Rows positions_under(std::optional<std::int64_t> parent) {
    // IS instead of = because the parent may be NULL for the top level. In SQL, parent_id = NULL
    // matches no row, whereas IS compares NULL with NULL as equal and works for ordinary ids too.
    return must(conn().query_map(
        "SELECT uuid, position FROM lists WHERE parent_id IS ?1 AND deleted_at IS NULL", {parent},
        [](const calyra_core::sql::Row& r) {
          return update(r.get<std::string>(0), "position", std::to_string(r.get<std::int64_t>(1)));
        }));
  }

  // name -> position of the live lists under `parent`.
  std::map<std::string, std::int64_t> order_under(std::optional<std::int64_t> parent) {
    // Keyed by name, so the comparison does not depend on the order of the rows. Two siblings of
    // the same name would overwrite each other; the forest has none.
    std::map<std::string, std::int64_t> out;
    for (const list::TaskList& l : must(list::list_lists(conn()))) {
      // Two empty optionals compare equal, so passing nullopt selects the top-level lists.
      if (l.parent_id == parent) out[l.name] = l.position;
    }
    return out;
  }

  std::int64_t work = 0, home = 0, areas = 0, garden = 0, health = 0, reports = 0;
};

TEST_F(ListMoveTest, EachMoveRecordsParentThenNewSiblingsThenOldSiblings) {
  using Order = std::map<std::string, std::int64_t>;
  using Parent = std::optional<std::int64_t>;
  struct Case {
    const char* name;
    std::function<mutations::MutationResult<void>()> run;
    std::int64_t moved;
    Parent new_parent;
    // Two kinds of "none" to keep apart: nullopt means the parent stays and no entry is expected,
    // while the text null is the logged value of a move to the top level.
    std::optional<std::string> parent_value;  // the "parent_uuid" text, when the parent changes
    Parent old_parent;                        // the old parent, when the parent changes
    Order new_order;
    // Compared just when `parent_value` is set, so in the other cases the empty map says nothing.
    // For Reports it is a real expectation: Work has no children left.
    Order old_order;
  };
  // Read before any case runs. The two cases that move a list onto or into itself must leave these
  // positions as they are, yet still record one for each top-level list.
  const Order top_level_as_it_is = order_under(std::nullopt);
  // With true a reorder puts the list before its target, with false after it: Home before Work
  // gives Home 2000 and Work 3000, Reports after Work gives Work 2000 and Reports 3000. Moving
  // into a list appends at the end. Garden moved into Areas again goes from 1000 to 3000, behind
  // Health, which keeps 2000, so the gap at 1000 is not closed. When a list leaves its parent, the
  // remaining siblings are renumbered from 1000.
  const std::vector<Case> cases = {
      {"same parent", [&] { return mutations::reorder_list(conn(), home, work, true, fake.hook()); }, home,
       std::nullopt, std::nullopt, std::nullopt, {{"Inbox", 1000}, {"Home", 2000}, {"Work", 3000}, {"Areas", 4000}},
       {}},
      {"next to a list under another parent",
       [&] { return mutations::reorder_list(conn(), home, health, true, fake.hook()); }, home, areas,
       quoted(uuid(areas)), std::nullopt, {{"Garden", 1000}, {"Home", 2000}, {"Health", 3000}},
       {{"Inbox", 1000}, {"Work", 2000}, {"Areas", 3000}}},
      {"top level into a list", [&] { return mutations::move_list_into(conn(), home, areas, fake.hook()); }, home,
       areas, quoted(uuid(areas)), std::nullopt, {{"Garden", 1000}, {"Health", 2000}, {"Home", 3000}},
       {{"Inbox", 1000}, {"Work", 2000}, {"Areas", 3000}}},
      {"the only child out to the top level",
       [&] { return mutations::reorder_list(conn(), reports, work, false, fake.hook()); }, reports, std::nullopt,
       "null", work, {{"Inbox", 1000}, {"Work", 2000}, {"Reports", 3000}, {"Home", 4000}, {"Areas", 5000}}, {}},
      {"the only child into another list",
       [&] { return mutations::move_list_into(conn(), reports, home, fake.hook()); }, reports, home,
       quoted(uuid(home)), work, {{"Reports", 1000}}, {}},
      {"into its own parent again", [&] { return mutations::move_list_into(conn(), garden, areas, fake.hook()); },
       garden, areas, std::nullopt, std::nullopt, {{"Health", 2000}, {"Garden", 3000}}, {}},
      {"reordered onto itself", [&] { return mutations::reorder_list(conn(), home, home, true, fake.hook()); }, home,
       std::nullopt, std::nullopt, std::nullopt,
       top_level_as_it_is, {}},
      {"moved into itself", [&] { return mutations::move_list_into(conn(), home, home, fake.hook()); }, home,
       std::nullopt, std::nullopt, std::nullopt,
       top_level_as_it_is, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same forest: its changes are rolled back.
    auto scratch = calyra_core::sql::Transaction::begin(conn());
    ASSERT_TRUE(scratch);
    // The rollback at the end of a case undoes the database and its log, but not this list in
    // memory, so it is cleared by hand.
    fake.calls.clear();
    must(c.run());
    EXPECT_EQ(row(c.moved).parent_id, c.new_parent);
    Rows expected;
    if (c.parent_value) expected.push_back(update(uuid(c.moved), "parent_uuid", *c.parent_value));
    // Read after the move, so these are the new positions, and the moved list is among them under
    // its new parent.
    for (const LogRow& r : positions_under(c.new_parent)) expected.push_back(r);
    if (c.parent_value) {
      for (const LogRow& r : positions_under(c.old_parent)) expected.push_back(r);
      EXPECT_EQ(order_under(c.old_parent), c.old_order);
    }
    EXPECT_EQ(log_rows(), expected);
    // The hook must have been offered the same operations in the same order as the log received
    // them.
    EXPECT_EQ(fake.calls, expected);
    // The expected log entries were built from whatever the database now holds, so they would
    // match even if the numbers were wrong. This comparison with fixed numbers is what checks the
    // positions themselves.
    EXPECT_EQ(order_under(c.new_parent), c.new_order);
    scratch->rollback();
  }
}

TEST_F(ListMoveTest, RefusalsAndMissingRowsRecordNothing) {
  // This row exists but is deleted, so it tests something other than the unknown id 999: a deleted
  // list cannot serve as the target of a reorder.
  const std::int64_t gone = add("deleted target");
  must(list::delete_list(conn(), gone, kOpTime));
  // Garden is a child of Areas, so putting Areas into Garden would make it its own ancestor.
  // Reordering is refused for the same pair with a message that names the other function.
  expect_refused({
      {"move into a descendant",
       [&] { return error_of(mutations::move_list_into(conn(), areas, garden, fake.hook())); },
       "invalid argument: move_list_into: would create a cycle"},
      {"reorder next to a descendant",
       [&] { return error_of(mutations::reorder_list(conn(), areas, garden, true, fake.hook())); },
       "invalid argument: reorder_list: would create a cycle"},
      {"deleted target", [&] { return error_of(mutations::reorder_list(conn(), home, gone, true, fake.hook())); },
       "invalid argument: target sibling not found"},
      {"no such list to move", [&] { return error_of(mutations::move_list_into(conn(), 999, home, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"no such list to rename", [&] { return error_of(mutations::rename_task_list(conn(), 999, "x", fake.hook())); },
       "sqlite: Query returned no rows"},
      {"no such list to delete", [&] { return error_of(mutations::delete_task_list(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"unknown kind",
       [&] { return error_of(mutations::add_task_list(conn(), "x", std::nullopt, "folder", fake.hook())); },
       "invalid argument: add_task_list_with_kind: unknown kind 'folder'"},
      {"no such parent",
       [&] { return error_of(mutations::add_task_list(conn(), "x", 999, "list", fake.hook())); },
       "sqlite: FOREIGN KEY constraint failed"},
  });
}

TEST_F(ListMoveTest, AFailureAtAnyOperationAlsoUndoesTheRenumbering) {
  // The move records seven operations: the parent, three under Areas and
  // three left at the top level.
  struct Case {
    const char* name;
    // Counted from 0 over the seven operations: 0 is the parent, 1 to 3 are Areas, 4 to 6 the top
    // level. So 2 fails in the middle of the new siblings and 6 when everything else has been
    // done. Empty means that the hook does not fail and the trigger causes the error.
    std::optional<std::size_t> hook_fails_at;
    const char* trigger;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"hook fails at the parent", 0, "", "vault 'Private' is locked"},
      {"hook fails among the new siblings", 2, "", "vault 'Private' is locked"},
      {"hook fails at the last old sibling", 6, "", "vault 'Private' is locked"},
      {"log refuses a position",
       std::nullopt,
       "CREATE TRIGGER refuse BEFORE INSERT ON sync_log WHEN NEW.field = 'position' "
       "BEGIN SELECT RAISE(ABORT, 'log refused'); END;",
       "sqlite: log refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    must(conn().execute_batch(c.trigger));
    // Taken after the trigger is in place and before the move, so that it differs from the later
    // snapshot just by what the move left behind.
    const std::string before = snapshot();
    fake.calls.clear();
    fake.fail_at = c.hook_fails_at;
    EXPECT_EQ(error_of(mutations::reorder_list(conn(), home, health, true, fake.hook())), c.error);
    EXPECT_EQ(snapshot(), before);
    // IF EXISTS because the first three cases have an empty trigger text and create nothing to
    // drop.
    must(conn().execute_batch("DROP TRIGGER IF EXISTS refuse"));
  }
  EXPECT_EQ(row(home).parent_id, std::nullopt);
  // Health would be at 3000 behind Garden and Home if the renumbering had stayed.
  EXPECT_EQ(row(health).position, 2000);
}

TEST_F(ListMoveTest, AHandledParentOperationSkipsOnlyItsOwnEntry) {
  // As the vault hook does when the list changes vaults: it takes care of
  // the moved list; its siblings are still recorded.
  fake.handled = {uuid(home)};
  must(mutations::move_list_into(conn(), home, areas, fake.hook()));
  // The hook still sees the parent change, and sees it first; being handled keeps it out of the
  // log, not away from the hook.
  EXPECT_EQ(fake.calls.front(), update(uuid(home), "parent_uuid", quoted(uuid(areas))));
  Rows expected = positions_under(areas);
  for (const LogRow& r : positions_under(std::nullopt)) expected.push_back(r);
  // The expected rows start as six positions: Garden, Health and Home under Areas, then Inbox,
  // Work and Areas at the top level. Home's own position is dropped as well, because the hook
  // handles whatever concerns that list, which leaves five.
  std::erase_if(expected, [&](const LogRow& r) { return r.entity_uuid == uuid(home); });
  EXPECT_EQ(log_rows(), expected);
  // A fixed count beside the computed rows, so that a mistake in building `expected` cannot hide a
  // missing entry.
  EXPECT_EQ(log_rows().size(), 5u);
}

}  // namespace
}  // namespace calyra_app_shared::testing
