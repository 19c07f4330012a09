// Trees whose stored parent links form a loop, as crossing moves from two
// devices leave them: every reader breaks the loop at the row with the
// byte-wise smallest uuid, which reads as top level, while rows hanging
// below the loop keep their parents and nothing is counted twice.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "calyra_core/models/list.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/project_item.h"
#include "calyra_core/models/task.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

namespace calyra_core::models {
namespace {

using calyra_core::testing::must;

// Each table gets rows 10.. with these uuids, in this order.
struct Row {
  std::int64_t id;
  const char* uuid;
};
constexpr Row kRows[] = {{10, "c-third"}, {11, "a-first"}, {12, "b-second"}, {13, "d-below"}, {14, "e-apart"}};

// Parent links by row id (0: none), one loop case each.
struct LoopCase {
  const char* name;
  std::map<std::int64_t, std::int64_t> parent;  // child -> parent
  std::map<std::int64_t, std::optional<std::int64_t>> reads;
};

const LoopCase kCases[] = {
    // 10 <-> 11: "a-first" (11) heads; 13 hangs below 10.
    {"a loop of two with a row below it",
     {{10, 11}, {11, 10}, {13, 10}},
     {{10, 11}, {11, std::nullopt}, {12, std::nullopt}, {13, 10}, {14, std::nullopt}}},
    // 10 -> 12 -> 11 -> 10: "a-first" heads, the others keep their links.
    {"a loop of three",
     {{10, 12}, {12, 11}, {11, 10}, {14, 12}},
     {{10, 12}, {11, std::nullopt}, {12, 11}, {13, std::nullopt}, {14, 12}}},
    // A row that is its own parent reads as top level.
    {"a self loop", {{12, 12}, {13, 12}}, {{10, std::nullopt}, {11, std::nullopt}, {12, std::nullopt}, {13, 12}, {14, std::nullopt}}},
    {"no loop", {{10, 11}, {12, 10}}, {{10, 11}, {11, std::nullopt}, {12, 10}, {13, std::nullopt}, {14, std::nullopt}}},
};

class TreeLoopsTest : public calyra_core::testing::DbTest {
 protected:
  void exec(const std::string& sql) { ASSERT_TRUE(conn().execute_batch(sql)) << sql; }

  // Rows first, links after: the foreign keys need the parents.
  void link(const char* table, const LoopCase& c) {
    for (const auto& [child, parent] : c.parent) {
      exec(std::string("UPDATE ") + table + " SET parent_id = " + std::to_string(parent) +
           " WHERE id = " + std::to_string(child));
    }
  }
};

TEST_F(TreeLoopsTest, ListsReadTheSameTreeWhateverTheLoop) {
  for (const LoopCase& c : kCases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM tasks; DELETE FROM lists WHERE id >= 10");
    for (const Row& r : kRows) {
      exec("INSERT INTO lists (id, name, uuid, position) VALUES (" + std::to_string(r.id) + ", 'l', '" + r.uuid +
           "', " + std::to_string(r.id) + ")");
      // One task per list, so a count tells whose tasks it holds.
      must(task::add_task_with(conn(), r.id, "t", std::nullopt, std::nullopt));
    }
    link("lists", c);

    std::map<std::int64_t, std::optional<std::int64_t>> reads;
    for (const auto& l : must(list::list_lists(conn()))) {
      if (l.id >= 10) reads[l.id] = l.parent_id;
    }
    EXPECT_EQ(reads, c.reads);

    // Own tasks plus those of direct children, by the tree as read.
    auto counts = must(list::task_counts(conn()));
    for (const Row& r : kRows) {
      std::int64_t expected = 1;
      for (const auto& [child, parent] : c.reads) expected += parent == r.id ? 1 : 0;
      EXPECT_EQ(counts[r.id].second, expected) << r.uuid;
    }

    // The tasks of a list tree follow the links as read: a head is no
    // list's descendant.
    for (const Row& r : kRows) {
      std::size_t expected = 1;
      std::map<std::int64_t, bool> in{{r.id, true}};
      for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [child, parent] : c.reads) {
          if (parent && in.contains(*parent) && !in.contains(child)) grew = in[child] = true, ++expected;
        }
      }
      EXPECT_EQ(must(task::list_tasks_in_list_tree(conn(), r.id, false)).size(), expected) << r.uuid;
    }
  }
}

TEST_F(TreeLoopsTest, NotePagesAndProjectItemsReadTheSameTree) {
  exec("INSERT INTO projects (id, uuid, name) VALUES (1, 'pr', 'Plan')");
  for (const LoopCase& c : kCases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM note_pages; DELETE FROM project_items");
    for (const Row& r : kRows) {
      exec("INSERT INTO note_pages (id, uuid, title, position) VALUES (" + std::to_string(r.id) + ", '" + r.uuid +
           "', 'p', " + std::to_string(r.id) + ")");
      exec("INSERT INTO project_items (id, uuid, project_id, name, position) VALUES (" + std::to_string(r.id) +
           ", '" + r.uuid + "', 1, 'i', " + std::to_string(r.id) + ")");
    }
    link("note_pages", c);
    link("project_items", c);

    std::map<std::int64_t, std::optional<std::int64_t>> pages, items;
    for (const auto& p : must(note_page::list(conn()))) pages[p.id] = p.parent_id;
    for (const auto& i : must(project_item::list_items(conn(), 1))) items[i.id] = i.parent_id;
    EXPECT_EQ(pages, c.reads);
    EXPECT_EQ(items, c.reads);
  }
}

}  // namespace
}  // namespace calyra_core::models
