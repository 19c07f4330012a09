// The calendar and event appliers: creates with their defaults (an event's
// end defaulting to its start), the two gates, the field decodings, and the
// calendar delete that takes its events along.
#include <gtest/gtest.h>

#include <string>

#include "applier_fixture.h"

namespace calyra_sync_engine {
namespace {

// Each test creates only the rows it needs, so a uuid left out of a test stands for a row the
// database does not have: kCal2 in the calendar update and delete tests, kEv2 in the event update
// test.
constexpr std::string_view kCal = "77777777-0000-4000-8000-000000000001";
constexpr std::string_view kCal2 = "77777777-0000-4000-8000-000000000002";
constexpr std::string_view kEv = "88888888-0000-4000-8000-000000000001";
constexpr std::string_view kEv2 = "88888888-0000-4000-8000-000000000002";

using CalendarApplierTest = testing::ApplierTest;

// The first half fixes the defaults and decoding of a create on an emptied table; the second half
// reuses the calendar left by the last case to check which rows count when a default position is
// chosen.
TEST_F(CalendarApplierTest, CalendarCreatesGoAfterTheLiveCalendars) {
  const std::string ts(kT1);
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::string row;  // name, color, position, updated_at
  };
  // A key that cannot be used falls back to its default instead of failing the create. Position
  // must be a whole number, however it is written: 2e3 gives 2000, while 2.5 is dropped and gives
  // 1000, the position of a first calendar.
  const Case cases[] = {
      {"no value, first calendar", std::nullopt, "Untitled|#1a73e8|1000|" + ts},
      {"every key", R"({"name":"Home","color":"#ff0000","position":-3})", "Home|#ff0000|-3|" + ts},
      {"a whole position in exponent form", R"({"position":2e3})", "Untitled|#1a73e8|2000|" + ts},
      {"keys of other types", R"({"name":null,"color":5,"position":2.5})", "Untitled|#1a73e8|1000|" + ts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case reuses kCal and expects the first-calendar position, so the row of the case
    // before must be gone.
    exec("DELETE FROM calendars");
    // Stays unset for the first case, so that create arrives with no value at all rather than with
    // an empty object.
    OptText value;
    if (c.value) value = *c.value;
    ASSERT_EQ(apply("calendar", kCal, "create", {}, value, kT1), "applied");
    EXPECT_EQ(cols("calendars", kCal, "name, color, position, updated_at"), c.row);
  }
  // Every live calendar is a sibling; deleted ones are not.
  create("calendar", kCal2, R"({"position":4000})");
  // The tombstone keeps its position of 4000. The next create must look past it to the calendar
  // from the last case, at 1000, and so lands at 1000 + 1000 = 2000.
  exec("UPDATE calendars SET deleted_at = 'x' WHERE uuid = '" + std::string(kCal2) + "'");
  ASSERT_EQ(apply("calendar", "77777777-0000-4000-8000-000000000003", "create", {}, "{}", kT1), "applied");
  EXPECT_EQ(cols("calendars", "77777777-0000-4000-8000-000000000003", "position"), "2000");

  // Creating a uuid that is already tombstoned reports success but does not revive the row, and a
  // value that is not JSON is an error that leaves no row behind. The snapshot covers both.
  const std::string before = snapshot();
  EXPECT_EQ(apply("calendar", kCal2, "create", {}, R"({"name":"Revived?"})", kT2), "applied");
  EXPECT_TRUE(
      apply("calendar", "77777777-0000-4000-8000-000000000009", "create", {}, "{]").starts_with("invalid argument: "));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CalendarApplierTest, CalendarUpdatesLetANullUpdateTimeThrough) {
  create("calendar", kCal, R"({"name":"C","color":"#000000","position":10})");
  const std::string ts(kT1);
  struct Case {
    const char* name;
    // Unset means the row's updated_at is SQL NULL, which loses to any incoming time.
    std::optional<std::string> stored;
    const char* field;
    std::string value;
    // Matched as a prefix, because the JSON error carries further detail. An update that is
    // ignored also answers "applied", so only the row shows whether it was written.
    std::string result;
    std::string row;  // name, color, position, updated_at
  };
  // The incoming time is kT1 throughout and must be strictly later than the stored one. A color of
  // the wrong type is ignored and leaves the time at kT0, but a position of the wrong type is
  // stored as 0 and moves the time to kT1. The last two cases show that the time is compared
  // before the field name: a stale unknown field is dropped quietly.
  const Case cases[] = {
      {"name", std::string(kT0), "name", "\"N\"", "applied", "N|#000000|10|" + ts},
      {"stored NULL", std::nullopt, "name", "\"N\"", "applied", "N|#000000|10|" + ts},
      {"equal time", std::string(kT1), "name", "\"N\"", "applied", "C|#000000|10|" + ts},
      {"color of another type", std::string(kT0), "color", "5", "applied", "C|#000000|10|" + std::string(kT0)},
      {"color", std::string(kT0), "color", "\"#abcdef\"", "applied", "C|#abcdef|10|" + ts},
      {"position", std::string(kT0), "position", "\"3\"", "applied", "C|#000000|0|" + ts},
      {"not JSON", std::string(kT0), "name", "nope", "invalid argument: ", "C|#000000|10|" + std::string(kT0)},
      {"unknown field", std::string(kT0), "kind", "1", "unknown field", "C|#000000|10|" + std::string(kT0)},
      {"unknown field, stale", std::string(kT2), "kind", "1", "applied", "C|#000000|10|" + std::string(kT2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts values and time back, since an earlier case may have changed both, and sets the stored
    // time that the case is about.
    exec("UPDATE calendars SET name = 'C', color = '#000000', position = 10, updated_at = " +
         (c.stored ? "'" + *c.stored + "'" : std::string("NULL")));
    const std::string got = apply("calendar", kCal, "update", c.field, c.value, kT1);
    EXPECT_TRUE(got.starts_with(c.result)) << got;
    EXPECT_EQ(cols("calendars", kCal, "name, color, position, updated_at"), c.row);
  }
  EXPECT_EQ(apply("calendar", kCal, "update", {}, {}, kT3), "invalid argument: update requires field");
  EXPECT_EQ(apply("calendar", kCal2, "update", "name", "\"x\"", kT3), "applied");
  EXPECT_EQ(apply("calendar", kCal, "remove"), "invalid argument: unknown calendar operation: remove");
}

TEST_F(CalendarApplierTest, EventCreatesDecodeTheirKeys) {
  create("calendar", kCal, "{}");
  const std::string ts(kT1);
  struct Case {
    const char* name;
    std::string value;
    // An empty column here is an empty string; SQL NULL prints as the word NULL, as in the last
    // column.
    std::string row;  // calendar_id, title, start_at, end_at, all_day, notes, updated_at, deleted_at
  };
  // An event without a calendar that can be found is skipped, though the operation still counts as
  // applied. Only a JSON true sets all_day, so the number 1 leaves it 0.
  const Case cases[] = {
      {"only a start", with_ref("calendar_uuid", kCal, R"(,"start_at":"2026-03-04")"),
       "1|Untitled|2026-03-04|2026-03-04|0||" + ts + "|NULL"},
      {"no times", with_ref("calendar_uuid", kCal), "1|Untitled|||0||" + ts + "|NULL"},
      {"every key",
       with_ref("calendar_uuid", kCal,
                R"(,"title":"Meet","start_at":"2026-03-04T10:00:00","end_at":"2026-03-04T11:00:00",)"
                R"("all_day":true,"notes":"n","deleted_at":"2026-03-05")"),
       "1|Meet|2026-03-04T10:00:00|2026-03-04T11:00:00|1|n|" + ts + "|2026-03-05"},
      {"keys of other types", with_ref("calendar_uuid", kCal, R"(,"title":1,"start_at":2,"all_day":1,"notes":null)"),
       "1|Untitled|||0||" + ts + "|NULL"},
      {"no calendar", R"({"title":"x"})", "none"},
      {"an unknown calendar", R"({"calendar_uuid":"nope"})", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM events");
    ASSERT_EQ(apply("event", kEv, "create", {}, c.value, kT1), "applied");
    EXPECT_EQ(cols("events", kEv, "calendar_id, title, start_at, end_at, all_day, notes, updated_at, deleted_at"),
              c.row);
  }
  // A deleted calendar counts; its delete (at 'x') tombstones the event.
  exec("DELETE FROM events");
  // The calendar still resolves to id 1, so the event row is made, but with title and notes
  // emptied and both times taken from the calendar's 'x' instead of kT1.
  exec("UPDATE calendars SET deleted_at = 'x'");
  ASSERT_EQ(apply("event", kEv, "create", {}, with_ref("calendar_uuid", kCal, R"(,"title":"T","notes":"n")"), kT1),
            "applied");
  EXPECT_EQ(cols("events", kEv, "calendar_id, title, notes, updated_at, deleted_at"), "1|||x|x");
  create("event", kEv, with_ref("calendar_uuid", kCal, R"(,"title":"First")"));
  ASSERT_EQ(apply("event", kEv, "delete", {}, {}, kT1), "applied");
  const std::string before = snapshot();
  EXPECT_EQ(apply("event", kEv, "create", {}, with_ref("calendar_uuid", kCal, R"(,"title":"Again")"), kT2), "applied");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CalendarApplierTest, EventUpdatesDecodeTheirFields) {
  // The order matters: the expected rows refer to kCal as id 1 and kCal2 as id 2.
  create("calendar", kCal, "{}");
  create("calendar", kCal2, "{}");
  create("event", kEv, with_ref("calendar_uuid", kCal, R"(,"title":"E","start_at":"s","end_at":"e","notes":"n")"));
  const std::string ts(kT1);
  const std::string t0(kT0);
  struct Case {
    const char* name;
    std::string stored;
    const char* field;
    std::string value;
    std::string result;
    std::string row;  // calendar_id, title, start_at, end_at, all_day, notes, updated_at
  };
  // Null means different things by field: it is ignored for the title, leaving the time at t0, but
  // empties the notes and stamps the row. Any JSON other than true clears all_day and stamps it
  // too, as the string "true" does. Moving the start leaves the end at 'e', since the end follows
  // the start only on create.
  const Case cases[] = {
      {"title", t0, "title", "\"T\"", "applied", "1|T|s|e|0|n|" + ts},
      {"title null", t0, "title", "null", "applied", "1|E|s|e|0|n|" + t0},
      {"notes null", t0, "notes", "null", "applied", "1|E|s|e|0||" + ts},
      {"notes", t0, "notes", "\"m\"", "applied", "1|E|s|e|0|m|" + ts},
      {"start", t0, "start_at", "\"s2\"", "applied", "1|E|s2|e|0|n|" + ts},
      {"start of another type", t0, "start_at", "1", "applied", "1|E|s|e|0|n|" + t0},
      {"end", t0, "end_at", "\"e2\"", "applied", "1|E|s|e2|0|n|" + ts},
      {"all day", t0, "all_day", "true", "applied", "1|E|s|e|1|n|" + ts},
      {"all day as a string", t0, "all_day", "\"true\"", "applied", "1|E|s|e|0|n|" + ts},
      {"all day not JSON", t0, "all_day", "yes", "invalid argument: ", "1|E|s|e|0|n|" + t0},
      {"calendar", t0, "calendar_uuid", "\"" + std::string(kCal2) + "\"", "applied", "2|E|s|e|0|n|" + ts},
      {"unknown calendar", t0, "calendar_uuid", "\"nope\"", "applied", "1|E|s|e|0|n|" + t0},
      {"equal time", ts, "title", "\"T\"", "applied", "1|E|s|e|0|n|" + ts},
      {"unknown field", t0, "color", "\"x\"", "unknown field", "1|E|s|e|0|n|" + t0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calendar_id is reset as well, because the calendar case moves the event to 2.
    exec(
        "UPDATE events SET calendar_id = 1, title = 'E', start_at = 's', end_at = 'e', all_day = 0, notes = 'n', "
        "updated_at = '" +
        c.stored + "'");
    const std::string got = apply("event", kEv, "update", c.field, c.value, kT1);
    EXPECT_TRUE(got.starts_with(c.result)) << got;
    EXPECT_EQ(cols("events", kEv, "calendar_id, title, start_at, end_at, all_day, notes, updated_at"), c.row);
  }
  EXPECT_EQ(apply("event", kEv, "update", {}, {}, kT3), "invalid argument: update requires field");
  // The same operation fails on the existing event but passes on an absent one: the row is looked
  // up before the field is required.
  EXPECT_EQ(apply("event", kEv2, "update", {}, {}, kT3), "applied");
  EXPECT_EQ(apply("event", kEv, "UPDATE"), "invalid argument: unknown event operation: UPDATE");
}

// A delete empties the texts a user wrote but keeps the row, its links and its other columns:
// color, position, start and calendar_id survive.
TEST_F(CalendarApplierTest, CalendarDeleteTakesItsEventsAlong) {
  create("calendar", kCal, R"({"color":"#123456","position":7})");
  create("event", kEv, with_ref("calendar_uuid", kCal, R"(,"title":"E","notes":"n","start_at":"s")"));
  create("event", kEv2, with_ref("calendar_uuid", kCal, R"(,"title":"Gone")"));
  // Deleted ahead of its calendar, so that the cascade at kT2 can be seen to pass over it and
  // leave its own deletion time, kT1.
  ASSERT_EQ(apply("event", kEv2, "delete", {}, {}, kT1), "applied");
  EXPECT_EQ(cols("events", kEv2, "deleted_at, updated_at, title"), std::string(kT1) + "|" + std::string(kT1) + "|");

  ASSERT_EQ(apply("calendar", kCal, "delete", {}, {}, kT2), "applied");
  EXPECT_EQ(cols("calendars", kCal, "deleted_at, updated_at, name, color, position"),
            std::string(kT2) + "|" + std::string(kT2) + "||#123456|7");
  EXPECT_EQ(cols("events", kEv, "deleted_at, updated_at, title, notes, start_at, calendar_id"),
            std::string(kT2) + "|" + std::string(kT2) + "|||s|1");
  EXPECT_EQ(cols("events", kEv2, "deleted_at"), std::string(kT1));

  // A live event left in a deleted calendar is reached by a later delete.
  exec("UPDATE events SET deleted_at = NULL, title = 'Back' WHERE uuid = '" + std::string(kEv) + "'");
  // The calendar is already a tombstone, yet the delete still sweeps its live events. The event
  // takes kT3 while the calendar keeps the time of its first delete, kT2.
  ASSERT_EQ(apply("calendar", kCal, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(cols("events", kEv, "deleted_at, title"), std::string(kT3) + "|");
  EXPECT_EQ(cols("calendars", kCal, "deleted_at"), std::string(kT2));

  // Deleting a uuid with no row succeeds and does not leave a tombstone for it.
  const std::string before = snapshot();
  EXPECT_EQ(apply("calendar", kCal2, "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(apply("event", "88888888-0000-4000-8000-000000000009", "delete", {}, {}, kT3), "applied");
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace calyra_sync_engine
