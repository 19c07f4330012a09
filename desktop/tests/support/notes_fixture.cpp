/*
 * Opens the user database in the app state's slot before each test, then runs the tests' SQL there
 * through with_conn, reporting the statement and its error on failure. An assertion inside those
 * callbacks leaves just the callback, so the reading helpers still return a value.
 */
#include "support/notes_fixture.h"

#include "app_lib/commands/session.h"

namespace app_lib::commands::testing {

using calyra_core::sql::Connection;
using calyra_core::sql::Params;

void NotesTest::SetUp() {
  auto opened = open_database(state(), "notes-user");
  ASSERT_TRUE(opened) << opened.error();
}

std::int64_t NotesTest::count(std::string_view sql, Params params) {
  // A failed query leaves this -1 as the result, which no COUNT(*) gives.
  std::int64_t out = -1;
  with_conn([&](const Connection& conn) {
    auto r = conn.query_row<std::int64_t>(sql, params);
    ASSERT_TRUE(r) << sql << ": " << r.error().display();
    out = *r;
  });
  return out;
}

std::string NotesTest::text(std::string_view sql, Params params) {
  std::string out;
  with_conn([&](const Connection& conn) {
    auto r = conn.query_row<std::string>(sql, params);
    ASSERT_TRUE(r) << sql << ": " << r.error().display();
    out = *r;
  });
  return out;
}

void NotesTest::exec(std::string_view sql, Params params) {
  with_conn([&](const Connection& conn) {
    auto r = conn.execute(sql, params);
    ASSERT_TRUE(r) << sql << ": " << r.error().display();
  });
}

// The table name is joined into the text because SQL binds values, not identifiers; the uuid is
// bound.
void NotesTest::soft_delete(std::string_view table, std::string_view uuid) {
  // Table names come from the tests' own literals.
  exec("UPDATE " + std::string(table) + " SET deleted_at = '2024-01-01 00:00:00.000' WHERE uuid = ?1",
       {std::string(uuid)});
}

}  // namespace app_lib::commands::testing
