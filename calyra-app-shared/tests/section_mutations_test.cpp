// The section mutations: the exact operations of each, a reorder as every
// live section of the list, and that refusals record nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/section.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::testing {
namespace {

namespace list = calyra_core::models::list;
namespace section = calyra_core::models::section;
namespace task = calyra_core::models::task;
using Rows = std::vector<LogRow>;

// Builds the row expected for one field update. The value is JSON text, so a string carries its
// own quotes ("Soon" with them), while a position is a bare number and a cleared field is null.
LogRow update(const std::string& uuid, const char* field, std::string value) {
  return LogRow{"section", uuid, "update", field, std::move(value)};
}

// Each test starts with two lists, Work and Home. Sections are set up through the model, so the
// rows compared in the log come from the mutation under test alone.
class SectionMutationTest : public MutationTest {
 protected:
  void SetUp() override {
    work = must(list::add_task_list_with_kind(conn(), "Work", std::nullopt, "list"));
    home = must(list::add_task_list_with_kind(conn(), "Home", std::nullopt, "list"));
    work_uuid = must(list::get_list(conn(), work)).uuid;
  }
  // Written through the model alone, so nothing is logged.
  std::int64_t add(std::string_view name, std::int64_t in_list = 0) {
    // Zero means "no list given" and selects Work, so a list whose id was 0 could not be chosen
    // here.
    return must(section::add_section(conn(), in_list ? in_list : work, name));
  }
  section::Section row(std::int64_t id) { return must(section::get_section(conn(), id)); }
  std::string uuid(std::int64_t id) { return row(id).uuid; }

  std::int64_t work = 0, home = 0;
  std::string work_uuid;
};

TEST_F(SectionMutationTest, AddRecordsListNameAndPosition) {
  add("Now");
  // "Now" already holds the first place, so the new section is expected at 2000. This shows that
  // the position is worked out from the sections already in the list, and that the logged name is
  // the trimmed one.
  const std::int64_t id = must(mutations::add_section(conn(), work, "  Later ", fake.hook()));
  const Rows expected = {
      LogRow{"section", uuid(id), "create", std::nullopt,
             R"({"list_uuid":")" + work_uuid + R"(","name":"Later","position":2000})"}};
  EXPECT_EQ(log_rows(), expected);
  EXPECT_EQ(row(id).updated_at, last_timestamp());
  // The history scopes a section to its list.
  ASSERT_EQ(history_rows().size(), 1u);
  EXPECT_EQ(history_rows()[0], (HistoryRow{expected[0], "local", work_uuid}));
}

TEST_F(SectionMutationTest, SingleFieldUpdatesRecordTheStoredValue) {
  using Mutate = std::function<mutations::MutationResult<void>(std::int64_t)>;
  // The expected value is a function of the row because an archive time is known only once the
  // mutation has run; the other cases ignore the row and return a fixed text.
  struct Case {
    const char* name;
    Mutate mutate;
    const char* field;
    std::function<std::string(const section::Section&)> value;
  };
  // The inner lambda copies the text, since the parameter is gone by the time the case is checked.
  auto fixed = [](std::string text) { return [text](const section::Section&) { return text; }; };
  const std::vector<Case> cases = {
      {"name trimmed", [&](auto id) { return mutations::rename_section(conn(), id, " Soon\t", fake.hook()); },
       "name", fixed(R"("Soon")")},
      {"archived", [&](auto id) { return mutations::set_section_archived(conn(), id, true, fake.hook()); },
       "archived_at", [](const section::Section& s) { return "\"" + s.archived_at.value_or("?") + "\""; }},
      {"unarchived", [&](auto id) { return mutations::set_section_archived(conn(), id, false, fake.hook()); },
       "archived_at", fixed("null")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = add("section");
    // Every case starts from an archived section. That gives the unarchive case something to
    // clear, and it means the archive case must write a row even though the section is archived
    // already.
    must(section::set_section_archived(conn(), id, true, kOpTime));
    // The cases share one database and its log keeps growing, so each checks for exactly one more
    // row than before and then compares the last one.
    const std::size_t before = log_rows().size();
    must(c.mutate(id));
    const Rows rows = log_rows();
    ASSERT_EQ(rows.size(), before + 1);
    // The row is read again after the mutation, so the logged value is held against what was
    // really stored.
    EXPECT_EQ(rows.back(), update(uuid(id), c.field, c.value(row(id))));
    EXPECT_EQ(row(id).updated_at, last_timestamp());
  }
}

TEST_F(SectionMutationTest, DeletingASectionRecordsOneDeleteAndNothingForItsTasks) {
  const std::int64_t id = add("Later");
  const std::int64_t t = must(task::add_task_with(conn(), work, "in it", id, std::nullopt));
  // Read before the delete, so that the expected row doesn't depend on a deleted section still
  // being readable.
  const std::string section_uuid = uuid(id);
  must(mutations::delete_section(conn(), id, fake.hook()));
  // The whole log is compared, so an extra row for the task losing its section would fail here.
  EXPECT_EQ(log_rows(), (Rows{LogRow{"section", section_uuid, "delete", std::nullopt, std::nullopt}}));
  EXPECT_EQ(must(task::get_task(conn(), t)).section_id, std::nullopt);  // detached, unrecorded
}

TEST_F(SectionMutationTest, ReorderRecordsEveryLiveSectionOfTheList) {
  std::vector<std::int64_t> ids;
  for (const char* name : {"A", "B", "C", "D"}) ids.push_back(add(name));
  must(section::set_section_archived(conn(), ids[3], true, kOpTime));  // archived sections are siblings too
  // A deleted section and one in another list are the two kinds the reorder must leave out; with
  // them excluded, four remain.
  must(section::delete_section(conn(), add("gone"), kOpTime));
  add("other list", home);
  // The sections in the order the database returns them for the sibling
  // selection, which asks for no order.
  auto expected_positions = [&] {
    // Log rows are compared in order, so this uses the same unordered selection. Sorting by
    // position here could list the same rows in another order and fail the comparison.
    return must(conn().query_map(
        "SELECT uuid, position FROM sections WHERE list_id = ?1 AND deleted_at IS NULL", {work},
        [](const calyra_core::sql::Row& r) {
          return update(r.get<std::string>(0), "position", std::to_string(r.get<std::int64_t>(1)));
        }));
  };

  // Moves C in front of A: A, B, C, D becomes C, A, B, D, and the positions are dealt out again as
  // 1000, 2000, 3000 and 4000.
  must(mutations::reorder_section(conn(), ids[2], ids[0], true, fake.hook()));
  Rows expected = expected_positions();
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(log_rows(), expected);
  EXPECT_EQ(row(ids[2]).position, 1000);
  EXPECT_EQ(row(ids[0]).position, 2000);
  EXPECT_EQ(row(ids[1]).position, 3000);
  EXPECT_EQ(row(ids[3]).position, 4000);

  // Onto itself: nothing moves, every section is recorded as it stands.
  must(mutations::reorder_section(conn(), ids[1], ids[1], false, fake.hook()));
  // The log is not cleared between the two reorders, so the first four rows stay and the same four
  // sections follow once more, eight in all.
  for (const LogRow& r : expected_positions()) expected.push_back(r);
  EXPECT_EQ(log_rows(), expected);
  EXPECT_EQ(row(ids[1]).position, 3000);
}

TEST_F(SectionMutationTest, RefusalsAndMissingRowsRecordNothing) {
  const std::int64_t mine = add("mine");
  const std::int64_t theirs = add("theirs", home);
  const std::int64_t gone = add("gone");
  must(section::delete_section(conn(), gone, kOpTime));
  // The refusals come from three places: the reorder's own checks of its arguments, a lookup that
  // finds no row, and the database's foreign key. The texts are matched exactly, so rewording an
  // error means changing them here too.
  expect_refused({
      {"other list", [&] { return error_of(mutations::reorder_section(conn(), mine, theirs, true, fake.hook())); },
       "invalid argument: reorder_section: sections are in different lists"},
      {"deleted target", [&] { return error_of(mutations::reorder_section(conn(), mine, gone, true, fake.hook())); },
       "invalid argument: target section not found"},
      {"no such section", [&] { return error_of(mutations::rename_section(conn(), 999, "x", fake.hook())); },
       "sqlite: Query returned no rows"},
      {"no such section to delete", [&] { return error_of(mutations::delete_section(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"no such list", [&] { return error_of(mutations::add_section(conn(), 999, "x", fake.hook())); },
       "sqlite: FOREIGN KEY constraint failed"},
  });
}

}  // namespace
}  // namespace calyra_app_shared::testing
