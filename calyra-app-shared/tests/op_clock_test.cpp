// One clock: every row a mutation writes, the rows its cascade reaches
// included, carries the millisecond time of the operation it belongs to,
// the time the other devices apply that operation with.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_app_shared/mutations/section.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/reading_list.h"
#include "calyra_core/models/saved_page.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "support/mutation_db.h"

namespace calyra_app_shared::testing {
namespace {

namespace task = calyra_core::models::task;
namespace list = calyra_core::models::list;
namespace section = calyra_core::models::section;
namespace reading_list = calyra_core::models::reading_list;
namespace saved_page = calyra_core::models::saved_page;
using calyra_core::sql::Connection;

const std::regex kMillis(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");

class OpClockTest : public MutationTest {
 protected:
  void SetUp() override { work = must(list::add_task_list_with_kind(conn(), "Work", std::nullopt, "list")); }

  // Rows written through the models alone, at a time long ago.
  std::int64_t add(std::string_view title, std::optional<std::int64_t> in_section = std::nullopt) {
    return must(task::add_task_with(conn(), work, title, in_section, std::nullopt));
  }
  std::int64_t sub(std::int64_t parent) { return must(task::add_subtask(conn(), parent, "sub")); }
  void age_everything() {
    for (const char* table : {"tasks", "sections", "saved_pages"}) {
      ASSERT_TRUE(conn().execute(std::string("UPDATE ") + table + " SET updated_at = ?1", {kLongAgo}));
    }
  }
  // The text values `sql` selects, in order.
  std::vector<std::string> texts(const std::string& sql) {
    return must(conn().query_map(sql, {}, [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); }));
  }
  std::string op_time(std::string_view field) {
    return must(conn().query_row<std::string>("SELECT timestamp FROM sync_log WHERE field IS ?1 ORDER BY id DESC",
                                              {field.empty() ? std::optional<std::string_view>() : field}));
  }

  std::int64_t work = 0;
};

TEST_F(OpClockTest, EveryRowACascadeReachesCarriesItsOperationsTime) {
  struct Case {
    const char* name;
    // Makes the rows and runs the mutation; returns the SQL selecting the
    // times that must equal the operation's.
    std::function<std::string()> run;
    const char* field;  // the operation's field ("" for a create or delete)
  };
  const std::vector<Case> cases = {
      // A row made here is created at its create's time, as the devices
      // that apply the create store it.
      {"task create",
       [this] {
         must(mutations::add_subtask(conn(), must(mutations::add_task(conn(), work, "T", std::nullopt, std::nullopt)),
                                     "S"));
         return std::string("SELECT created_at FROM tasks WHERE parent_id IS NOT NULL");
       },
       ""},
      {"saved page create",
       [this] {
         must(mutations::add_saved_page(conn(), must(reading_list::add(conn(), "Shelf")), "https://a.example", "A"));
         return std::string("SELECT created_at FROM saved_pages UNION ALL SELECT updated_at FROM saved_pages");
       },
       ""},
      {"completion cascade",
       [this] {
         const auto parent = add("P");
         sub(sub(parent));
         age_everything();
         must(mutations::set_completed(conn(), parent, true, std::nullopt));
         // The tasks below keep their own times: the cascade is the parent's
         // write, as every device that applies it counts it.
         return std::string("SELECT updated_at FROM tasks WHERE parent_id IS NULL AND list_id = ") +
                std::to_string(work);
       },
       "complete_cascade"},
      {"reopening cascade",
       [this] {
         const auto parent = add("P");
         sub(sub(parent));
         must(mutations::set_completed(conn(), parent, true, std::nullopt));
         must(mutations::set_completed(conn(), parent, false, std::nullopt));
         return std::string("SELECT updated_at FROM tasks WHERE parent_id IS NULL AND list_id = ") +
                std::to_string(work);
       },
       "complete_cascade"},
      {"recurring completion",
       [this] {
         const auto parent = add("P");
         sub(parent);
         must(mutations::set_recurrence(conn(), parent, R"({"freq":"daily"})"));
         age_everything();
         must(mutations::complete_recurring(conn(), parent, "2030-01-02", std::nullopt));
         return std::string("SELECT updated_at FROM tasks WHERE completed = 1 AND parent_id IS NULL");
       },
       "complete_recurring"},
      {"section delete",
       [this] {
         const auto later = must(section::add_section(conn(), work, "Later"));
         add("a", later);
         add("b", later);
         age_everything();
         must(mutations::delete_section(conn(), later));
         // Its tasks keep their own times: the ungrouping is no edit of theirs.
         return std::string("SELECT updated_at FROM sections UNION ALL SELECT deleted_at FROM sections");
       },
       ""},
      {"list delete",
       [this] {
         sub(add("a"));
         age_everything();
         must(mutations::delete_task_list(conn(), work));
         return std::string("SELECT updated_at FROM tasks UNION ALL SELECT deleted_at FROM tasks UNION ALL "
                            "SELECT deleted_at FROM lists WHERE id != 1");
       },
       ""},
      {"task delete",
       [this] {
         const auto top = add("a");
         sub(sub(top));
         must(mutations::delete_task(conn(), top));
         return std::string("SELECT deleted_at FROM tasks");
       },
       ""},
      {"reading list delete",
       [this] {
         const auto shelf = must(reading_list::add(conn(), "Shelf"));
         must(saved_page::add(conn(), shelf, "https://a.example", "A"));
         must(saved_page::add(conn(), shelf, "https://b.example", "B"));
         age_everything();
         must(mutations::delete_reading_list(conn(), shelf));
         return std::string("SELECT updated_at FROM saved_pages UNION ALL SELECT deleted_at FROM saved_pages "
                            "UNION ALL SELECT deleted_at FROM reading_lists");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty list of its own.
    ASSERT_TRUE(conn().execute_batch("DELETE FROM tasks; DELETE FROM sections; DELETE FROM saved_pages; "
                                     "DELETE FROM reading_lists; DELETE FROM sync_log; DELETE FROM history_log; "
                                     "DELETE FROM lists WHERE id != 1"));
    SetUp();
    const std::string rows = c.run();
    const std::string at = op_time(c.field);
    EXPECT_TRUE(std::regex_match(at, kMillis)) << at;
    const auto times = texts(rows);
    ASSERT_FALSE(times.empty());
    for (const std::string& t : times) EXPECT_EQ(t, at);
  }
}

TEST_F(OpClockTest, TwoEditsWithinOneSecondOrderByMilliseconds) {
  const auto parent = add("P");
  const auto child = sub(parent);
  // All within far less than a second: second-precision times would tie.
  must(mutations::set_completed(conn(), parent, true, std::nullopt));
  const std::string completed = must(task::get_task(conn(), parent)).updated_at;
  must(mutations::set_title(conn(), child, "renamed"));
  const std::string renamed = must(task::get_task(conn(), child)).updated_at;
  must(mutations::set_completed(conn(), parent, false, std::nullopt));
  const std::string reopened = must(task::get_task(conn(), parent)).updated_at;
  for (const std::string& t : {completed, renamed, reopened}) EXPECT_TRUE(std::regex_match(t, kMillis)) << t;
  EXPECT_LT(completed, renamed);
  EXPECT_LT(renamed, reopened);
  EXPECT_EQ(reopened, last_timestamp());
  // The reopening reached the child and left its own time.
  EXPECT_FALSE(must(task::get_task(conn(), child)).completed);
  EXPECT_EQ(must(task::get_task(conn(), child)).updated_at, renamed);
}

}  // namespace
}  // namespace calyra_app_shared::testing
