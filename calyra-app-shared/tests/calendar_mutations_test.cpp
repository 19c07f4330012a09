// The calendar mutations: the exact create values of calendars and events,
// repeated deletes, and failures that record nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calyra_app_shared/mutations/calendar.h"
#include "calyra_core/models/calendar.h"
#include "calyra_core/models/event.h"
#include "support/mutation_db.h"

namespace calyra_app_shared::testing {
namespace {

namespace calendar = calyra_core::models::calendar;
namespace event = calyra_core::models::event;
using Rows = std::vector<LogRow>;

class CalendarMutationTest : public MutationTest {
 protected:
  // The expected rows need the uuid, which is not known in advance, so it is read back through the
  // row id.
  std::string calendar_uuid(std::int64_t id) { return must(calendar::get_calendar(conn(), id)).uuid; }
  // Also works after a delete, since a deleted event keeps its row and can still be read.
  std::string event_uuid(std::int64_t id) { return must(event::get_event(conn(), id)).uuid; }
};

TEST_F(CalendarMutationTest, AddCalendarRecordsColourNameAndPosition) {
  // The blanks around the name must be gone from the recorded value, and the missing colour must
  // be recorded as the default one. Positions grow by 1000, so the second calendar gets 2000.
  const std::int64_t home = must(mutations::add_calendar(conn(), "  Home ", std::nullopt, fake.hook()));
  const std::int64_t work = must(mutations::add_calendar(conn(), "Work", "#ff8800", fake.hook()));
  // Compares the entire log, so an extra entry or a changed order fails too.
  EXPECT_EQ(log_rows(),
            (Rows{LogRow{"calendar", calendar_uuid(home), "create", std::nullopt,
                         R"({"color":"#1a73e8","name":"Home","position":1000})"},
                  LogRow{"calendar", calendar_uuid(work), "create", std::nullopt,
                         R"({"color":"#ff8800","name":"Work","position":2000})"}}));
  EXPECT_EQ(must(conn().query_row<std::string>("SELECT updated_at FROM calendars WHERE id = ?1", {work})),
            last_timestamp());
}

TEST_F(CalendarMutationTest, AddEventRecordsFiveMembersAndNoNotes) {
  const std::int64_t cal = must(calendar::add_calendar(conn(), "Home", std::nullopt));
  struct Case {
    const char* name;
    std::string_view start, end;
    bool all_day;
    // Begins with the quote that closes the calendar uuid, because the uuid is only known at run
    // time and is put in front of this text.
    std::string value_tail;  // the members after calendar_uuid
  };
  const std::vector<Case> cases = {
      {"all day", "2026-01-01", "2026-01-02", true,
       R"(","end_at":"2026-01-02","start_at":"2026-01-01","title":"Trip"})"},
      {"timed", "2026-01-05T09:00:00", "2026-01-05T09:30:00", false,
       R"(","end_at":"2026-01-05T09:30:00","start_at":"2026-01-05T09:00:00","title":"Trip"})"},
      {"start and end stored as given", " soon", "", false, R"(","end_at":"","start_at":" soon","title":"Trip"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = must(mutations::add_event(conn(), cal, "  Trip\n", c.start, c.end, c.all_day, fake.hook()));
    const Rows rows = log_rows();
    // Calling back on an empty vector is undefined, so the test must stop here if nothing was
    // logged.
    ASSERT_FALSE(rows.empty());
    // The cases share one database and the log grows with each, so only the newest row is
    // compared. The members are in alphabetical order, and the title has lost its blanks and line
    // break.
    EXPECT_EQ(rows.back(), (LogRow{"event", event_uuid(id), "create", std::nullopt,
                                   std::string(R"({"all_day":)") + (c.all_day ? "true" : "false") +
                                       R"(,"calendar_uuid":")" + calendar_uuid(cal) + c.value_tail}));
  }
  // The history scopes an event to its calendar.
  EXPECT_EQ(history_rows().back().scope_uuid, calendar_uuid(cal));
}

TEST_F(CalendarMutationTest, DeletingAnEventTwiceRecordsTwoDeletes) {
  const std::int64_t cal = must(calendar::add_calendar(conn(), "Home", std::nullopt));
  // Calendar and event are made through the core models, which add nothing to the log; the two
  // deletes are therefore its only entries.
  const std::int64_t id = must(event::add_event(conn(), cal, "Trip", "2026-01-01", "2026-01-01", true));
  const std::string uuid = event_uuid(id);
  must(mutations::delete_event(conn(), id, fake.hook()));
  // If no time was stored, the "?" makes the last comparison of this test fail instead of letting
  // two absent times pass as equal.
  const std::string deleted_at = must(event::get_event(conn(), id)).deleted_at.value_or("?");
  must(mutations::delete_event(conn(), id, fake.hook()));
  const LogRow removal{"event", uuid, "delete", std::nullopt, std::nullopt};
  EXPECT_EQ(log_rows(), (Rows{removal, removal}));
  EXPECT_EQ(must(event::get_event(conn(), id)).deleted_at, deleted_at);  // the first deletion time stays
}

TEST_F(CalendarMutationTest, MissingRowsRecordNothing) {
  // The first refusal comes from the foreign key, so it depends on SQLite enforcing those on this
  // connection. Deleting an id that never existed is an error, whereas repeating the delete of an
  // existing event succeeds.
  expect_refused({
      {"event of no calendar",
       [&] { return error_of(mutations::add_event(conn(), 999, "x", "2026-01-01", "2026-01-01", true, fake.hook())); },
       "sqlite: FOREIGN KEY constraint failed"},
      {"delete of no event", [&] { return error_of(mutations::delete_event(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
  });
}

TEST_F(CalendarMutationTest, AHandledEventCreateWritesTheEventButNoLogEntry) {
  // As the vault hook answers for an event of a vaulted calendar.
  const std::int64_t cal = must(calendar::add_calendar(conn(), "Private", std::nullopt));
  fake.handle_all = true;
  const std::int64_t id = must(mutations::add_event(conn(), cal, "x", "2026-01-01", "2026-01-01", true, fake.hook()));
  EXPECT_EQ(must(event::get_event(conn(), id)).title, "x");
  // Proves that the hook was asked exactly once; without this, an empty log could also mean that
  // it was never called.
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_TRUE(log_rows().empty());
}

}  // namespace
}  // namespace calyra_app_shared::testing
