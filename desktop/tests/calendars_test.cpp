/*
 * Checks the calendar and event commands by their answers and by the rows they leave behind. One
 * fixture opens no database and expects the same refusal from the commands it tries; the other
 * opens the user database before each test and works with the ids that add_calendar and add_event
 * return. Events whose end differs from their start are written through the model layer instead,
 * because add_event takes only a start.
 */
#include "app_lib/commands/calendars.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calyra_core/models/event.h"
#include "support/app_fixture.h"

namespace app_lib::commands {
namespace {

using testing::error_of;
using testing::ok;

using calyra_core::sql::Connection;

// Keeps the order of the events, so comparing the result checks sorting as well as membership.
std::vector<std::string> titles(const std::vector<EventDto>& events) {
  std::vector<std::string> out;
  for (const EventDto& e : events) out.push_back(e.title);
  return out;
}

class CalendarsWithoutDatabase : public testing::AppTest {};

TEST_F(CalendarsWithoutDatabase, EveryCommandAnswersNoDatabaseOpen) {
  AppState& s = state();
  // The commands answer different types; wrapping each in error_of inside a lambda gives one
  // string type to loop over. The ids and range texts name nothing real, since the refusal must
  // come before they matter.
  const std::vector<std::pair<const char*, std::function<std::string()>>> calls = {
      {"add_calendar", [&] { return error_of(add_calendar(s, "x")); }},
      {"list_calendars", [&] { return error_of(list_calendars(s)); }},
      {"add_event", [&] { return error_of(add_event(s, 1, "x", "2026-01-01")); }},
      {"delete_event", [&] { return error_of(delete_event(s, 1)); }},
      {"list_events", [&] { return error_of(list_events(s, 1)); }},
      {"list_events_in_range", [&] { return error_of(list_events_in_range(s, "a", "b")); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), "no database open") << name;
}

class CalendarsTest : public testing::AppTest {
 protected:
  void SetUp() override { open_user_database(); }

  // An event of any shape, as another device's edit leaves it.
  void timed(std::int64_t calendar, const std::string& title, const std::string& start, const std::string& end) {
    // A failed assertion inside this lambda leaves only the lambda: the failure is recorded, but
    // the calling test goes on without the event.
    with_conn([&](const Connection& conn) {
      auto made = calyra_core::models::event::add_event(conn, calendar, title, start, end, false);
      ASSERT_TRUE(made) << made.error().display();
    });
  }
  // Tests compare two readings of this count, so the rows their own setup logged do not matter.
  std::int64_t log_size() { return query_int("SELECT COUNT(*) FROM sync_log"); }
};

TEST_F(CalendarsTest, CalendarsGetTheDefaultColourInCreationOrder) {
  EXPECT_TRUE(ok(list_calendars(state())).empty());
  const std::int64_t home = ok(add_calendar(state(), "Home"));
  const std::int64_t work = ok(add_calendar(state(), "Work"));
  const auto calendars = ok(list_calendars(state()));
  // Asserted rather than expected, because the lines below index the first two elements.
  ASSERT_EQ(calendars.size(), 2u);
  EXPECT_EQ(calendars[1].id, work);
  // Comparing the whole text fixes the key order and spacing too. The uuid is drawn at creation,
  // so it is taken from the answer itself.
  EXPECT_EQ(to_json_text(calendars[0]), "{\"id\":" + std::to_string(home) + ",\"uuid\":\"" + calendars[0].uuid +
                                            "\",\"name\":\"Home\",\"color\":\"#1a73e8\"}");
  EXPECT_TRUE(ok(list_events(state(), home)).empty());
}

TEST_F(CalendarsTest, AddEventMakesAZeroLengthAllDayEventOfWhateverItIsGiven) {
  const std::int64_t cal = ok(add_calendar(state(), "Home"));
  // A date, a date with a time, plain words and an empty text: each must come back unchanged as
  // both start and end.
  for (const std::string start : {"2026-03-01", "2026-03-01T09:30:00", "whenever", ""}) {
    const std::int64_t id = ok(add_event(state(), cal, "Party", start));
    // Stays default-made if the new id is not listed, and the comparison below then fails on its
    // fields.
    EventDto found;
    for (const EventDto& e : ok(list_events(state(), cal)))
      if (e.id == id) found = e;
    EXPECT_EQ(found, (EventDto{id, found.uuid, cal, "Party", start, start, true, ""})) << start;
    EXPECT_EQ(to_json_text(found), "{\"id\":" + std::to_string(id) + ",\"uuid\":\"" + found.uuid +
                                       "\",\"calendarId\":" + std::to_string(cal) + ",\"title\":\"Party\",\"startAt\":\"" +
                                       start + "\",\"endAt\":\"" + start + "\",\"allDay\":true,\"notes\":\"\"}");
  }
}

TEST_F(CalendarsTest, RangesIncludeBothEndsComparedAsText) {
  const std::int64_t home = ok(add_calendar(state(), "Home"));
  const std::int64_t work = ok(add_calendar(state(), "Work"));
  ok(add_event(state(), home, "on the 10th", "2026-06-10"));
  ok(add_event(state(), work, "also on the 10th", "2026-06-10"));
  // This event spans the 10th without starting or ending on it.
  timed(home, "week", "2026-06-08", "2026-06-14");
  timed(home, "ends on the 5th", "2026-06-01", "2026-06-05");
  timed(work, "evening of the 12th", "2026-06-12T18:00:00", "2026-06-12T20:00:00");
  ok(add_event(state(), home, "later", "2026-07-01"));
  struct Case {
    const char* name;
    std::string from, to;
    std::vector<std::string> expected;
  };
  // An event matches when its start is not after `to` and its end is not before `from`, as text.
  // For 06-11 to 06-12, "2026-06-12T18:00:00" sorts after its own prefix "2026-06-12" and drops
  // out. For the reversed 06-14 to 06-09, the week still matches: 06-08 is before 06-09, and its
  // end equals 06-14. An empty `from` sorts before every text, and "~" after every digit.
  const std::vector<Case> cases = {
      {"one day: the zero-length events on it and what spans it", "2026-06-10", "2026-06-10",
       {"week", "on the 10th", "also on the 10th"}},
      {"an event ending exactly at from", "2026-06-05", "2026-06-07", {"ends on the 5th"}},
      {"a timed event later on the to day sorts after to", "2026-06-11", "2026-06-12", {"week"}},
      {"from after to is not refused", "2026-06-14", "2026-06-09", {"week"}},
      {"everything", "", "~", {"ends on the 5th", "week", "on the 10th", "also on the 10th",
                                "evening of the 12th", "later"}},
  };
  for (const Case& c : cases) EXPECT_EQ(titles(ok(list_events_in_range(state(), c.from, c.to))), c.expected) << c.name;
  // One calendar's events, by start and then id.
  EXPECT_EQ(titles(ok(list_events(state(), home))),
            (std::vector<std::string>{"ends on the 5th", "week", "on the 10th", "later"}));
}

TEST_F(CalendarsTest, MissingRowsAnswerTheDatabaseTextAndWriteNothing) {
  const std::int64_t cal = ok(add_calendar(state(), "Home"));
  const std::int64_t id = ok(add_event(state(), cal, "Party", "2026-03-01"));
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"event of an unknown calendar", [&] { return error_of(add_event(state(), 999, "x", "2026-03-01")); },
       "sqlite: FOREIGN KEY constraint failed"},
      {"delete of no event", [&] { return error_of(delete_event(state(), 999)); }, "sqlite: Query returned no rows"},
  };
  for (const Case& c : cases) {
    // Read anew for each case, so one case cannot hide a row written by another.
    const std::int64_t log_before = log_size();
    const std::int64_t events_before = query_int("SELECT COUNT(*) FROM events");
    EXPECT_EQ(c.run(), c.error) << c.name;
    EXPECT_EQ(log_size(), log_before) << c.name;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM events"), events_before) << c.name;
  }
  // A deleted event is still found: it stays deleted and its delete is
  // recorded again.
  ASSERT_TRUE(delete_event(state(), id));
  EXPECT_TRUE(ok(list_events(state(), cal)).empty());
  const std::int64_t log_before = log_size();
  // error_of answers "ok" for a call that succeeded, so this second delete must not be refused.
  EXPECT_EQ(error_of(delete_event(state(), id)), "ok");
  EXPECT_EQ(log_size(), log_before + 1);
}

}  // namespace
}  // namespace app_lib::commands
