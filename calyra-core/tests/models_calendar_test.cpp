/*
 * Exercises adding, reading and listing calendars, each test on its own TempDb. Rows go in through
 * add_calendar and come back through the get and list functions, while raw SQL sets up a shared
 * position and a deletion mark. must unwraps a result that has to succeed, and error_of gives the
 * error text of one that has to fail.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/calendar.h"
#include "support/result_helpers.h"
#include "support/temp_db.h"

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

TEST(Calendar, AddTakesDefaultColourAndKeepsAnyOther) {
  calyra_core::testing::TempDb db;
  auto plain = must(calendar::add_calendar(db.conn(), "  Work  ", std::nullopt));
  // A name of only spaces trims down to empty text and is still accepted, and the colour is stored
  // without a check of its form.
  auto odd = must(calendar::add_calendar(db.conn(), "   ", std::string("not a colour")));
  auto c = must(calendar::get_calendar(db.conn(), plain));
  EXPECT_EQ(c.name, "Work");
  EXPECT_EQ(c.color, "#1a73e8");
  EXPECT_EQ(c.position, 1000);
  EXPECT_EQ(c.deleted_at, std::nullopt);
  auto o = must(calendar::get_calendar_by_uuid(db.conn(), must(calendar::get_calendar(db.conn(), odd)).uuid));
  EXPECT_EQ(o.name, "");
  EXPECT_EQ(o.color, "not a colour");
  EXPECT_EQ(o.position, 2000);
  // Nothing stamps updated_at until an operation is recorded.
  EXPECT_TRUE(db.conn().query_row<std::optional<std::string>>("SELECT updated_at FROM calendars WHERE id = ?1",
                                                              {plain})
                  .value() == std::nullopt);
}

TEST(Calendar, ListsLiveCalendarsByPositionWithSharedNames) {
  calyra_core::testing::TempDb db;
  auto a = must(calendar::add_calendar(db.conn(), "Home", std::nullopt));
  auto b = must(calendar::add_calendar(db.conn(), "Home", std::nullopt));
  auto gone = must(calendar::add_calendar(db.conn(), "Gone", std::nullopt));
  // The three calendars start at 1000, 2000 and 3000. Moving b to 1000 makes a tie with a, and
  // marking gone leaves 1000 as the highest live position, so the calendar added below lands on
  // 2000.
  must(db.conn().execute("UPDATE calendars SET position = 1000 WHERE id = ?1", {b}));
  must(db.conn().execute("UPDATE calendars SET deleted_at = datetime('now') WHERE id = ?1", {gone}));

  auto listed = must(calendar::list_calendars(db.conn()));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, a);  // same position: by id
  EXPECT_EQ(listed[1].id, b);
  EXPECT_TRUE(must(calendar::get_calendar(db.conn(), gone)).deleted_at.has_value());
  // A deleted calendar's position is free again.
  EXPECT_EQ(must(calendar::get_calendar(db.conn(), must(calendar::add_calendar(db.conn(), "n", std::nullopt))))
                .position,
            2000);
  EXPECT_EQ(error_of(calendar::get_calendar(db.conn(), 999)), "sqlite: Query returned no rows");
  EXPECT_EQ(error_of(calendar::get_calendar_by_uuid(db.conn(), "nope")), "sqlite: Query returned no rows");
}
