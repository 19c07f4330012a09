// The command bodies that do more than call one service (resolve two uuids,
// resolve then change, add then read the new row back, read then create),
// with the database failing at each of their statements in turn, the way a
// full disk or an I/O error fails it: SQLite may then roll back the whole
// transaction, so a body that took such a failed read for "no such row"
// would go on writing outside any transaction. Each call must end as a run
// without the failure does, or answer an error and leave the database byte
// for byte as it was; only an add whose read-back failed leaves the row its
// mutation wrote.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app_lib/commands/device.h"
#include "app_lib/commands/note_attachments.h"
#include "app_lib/commands/note_databases.h"
#include "app_lib/commands/note_pages.h"
#include "app_lib/commands/projects.h"
#include "app_lib/commands/tags.h"
#include "support/app_fixture.h"
#include "support/mutation_db.h"
#include "support/statement_fault.h"

namespace app_lib::commands {
namespace {

using calyra_app_shared::testing::copy_database;
using calyra_app_shared::testing::database_snapshot;
using calyra_app_shared::testing::StatementFault;
using calyra_core::sql::Connection;
using testing::error_of;
using testing::ok;

// What the clock and the uuid source fill differs from run to run.
const std::set<std::string_view> kDrawn = {"uuid",       "entity_uuid", "scope_uuid", "value",
                                           "created_at", "updated_at",  "deleted_at", "recorded_at",
                                           "timestamp",  "op_timestamp"};

constexpr std::string_view kDesign = "22222222-2222-4222-8222-222222222222";
constexpr std::string_view kBuild = "33333333-3333-4333-8333-333333333333";
constexpr std::string_view kSketch = "44444444-4444-4444-8444-444444444444";

// One call under test: "ok" or its error text. `adds` when the body reads
// the row its mutation made back.
struct Case {
  const char* name;
  bool adds;
  std::function<std::string()> run;
};

class CommandFaultTest : public testing::AppTest {
 protected:
  void SetUp() override {
    open_user_database("fault-user");
    // The test is the slot's only user: the connection is used as the
    // commands run, never while one holds the lock.
    with_conn([&](const Connection& c) { conn = &c; });
    page = ok(add_note_page(state(), std::nullopt, "Page", "page", std::nullopt));
    sub = ok(add_note_page(state(), page, "Sub", "page", std::nullopt));
    other = ok(add_note_page(state(), std::nullopt, "Other", "page", std::nullopt));
    tag = ok(add_note_tag(state(), "red", std::string("#f00")));
    ok(add_note_page_tag(state(), page, tag));
    base = ok(add_note_page(state(), std::nullopt, "Base", "database", std::nullopt));
    table = ok(add_note_db_table(state(), base, "Books"));
    project = ok(add_project(state(), "Launch"));
    item(kDesign, std::nullopt, "Design");
    item(kBuild, std::nullopt, "Build");
    item(kSketch, std::string(kDesign), "Sketch");
    ok(add_project_link(state(), std::string(kDesign), std::string(kBuild), 1));
  }

  void item(std::string_view uuid, std::optional<std::string> parent, std::string name) {
    ok(add_project_item(state(), std::string(uuid), project, std::move(parent), std::move(name), std::nullopt,
                        std::nullopt, false, 0, std::nullopt));
  }

  void keep() {
    saved = Connection::open_in_memory().value();
    copy_database(*conn, *saved);
  }
  void restore() { copy_database(*saved, *conn); }

  void walk(const std::vector<Case>& cases) {
    keep();
    const std::string untouched = database_snapshot(*conn);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      restore();
      std::int64_t statements = 0;
      {
        StatementFault none(*conn, INT64_MAX);
        ASSERT_EQ(c.run(), "ok");
        statements = none.started();
      }
      const std::string done = database_snapshot(*conn, kDrawn);
      int failed = 0;
      for (std::int64_t n = 0; n < statements && !HasFailure(); ++n) {
        SCOPED_TRACE(fmt::format("statement {} of {} fails", n, statements));
        restore();
        std::string result;
        {
          StatementFault fault(*conn, n);
          result = c.run();
        }
        EXPECT_TRUE(conn->is_autocommit()) << result;
        if (result == "ok") {
          EXPECT_EQ(database_snapshot(*conn, kDrawn), done);
          continue;
        }
        ++failed;
        const std::string now = database_snapshot(*conn);
        if (c.adds && now != untouched) {
          EXPECT_EQ(database_snapshot(*conn, kDrawn), done) << result;
        } else {
          EXPECT_EQ(now, untouched) << result;
        }
      }
      EXPECT_GT(failed, 0);
      if (HasFailure()) return;
    }
  }

  const Connection* conn = nullptr;
  std::optional<Connection> saved;
  std::string page, sub, other, tag, base, table;
  std::int64_t project = 0;
};

TEST_F(CommandFaultTest, EachBodyEndsWholeOrLeavesOnlyWhatItsServiceWrote) {
  AppState& s = state();
  walk({
      {"tag a page", false, [&] { return error_of(add_note_page_tag(s, sub, tag)); }},
      {"untag a page", false, [&] { return error_of(remove_note_page_tag(s, page, tag)); }},
      {"move a page under another", false, [&] { return error_of(set_note_page_parent(s, other, page)); }},
      {"move an item under another", false,
       [&] { return error_of(move_project_item(s, std::string(kBuild), std::string(kDesign), 0)); }},
      {"add an item under another", false,
       [&] {
         return error_of(add_project_item(s, std::nullopt, project, std::string(kDesign), "New", std::nullopt,
                                          std::nullopt, false, 0, std::nullopt));
       }},
      {"add a sub-page", true, [&] { return error_of(add_note_page(s, page, "New", "page", std::nullopt)); }},
      {"add a tag", true, [&] { return error_of(add_note_tag(s, "blue", std::nullopt)); }},
      {"add an attachment", true, [&] { return error_of(add_note_attachment(s, page, "image/png", "b.png", {4, 5})); }},
      {"add a database row", true, [&] { return error_of(add_note_db_row(s, table, "{}")); }},
      {"link two items", true,
       [&] { return error_of(add_project_link(s, std::string(kBuild), std::string(kSketch), 0)); }},
      {"this device's id, made", false, [&] { return error_of(local_device_id(s)); }},
  });
}

}  // namespace
}  // namespace app_lib::commands
