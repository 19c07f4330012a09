/*
 * Checks adding, reading, listing and deleting events on two calendars that SetUp creates for each
 * test. Start and end are stored as plain text, so the range and order checks rest on string
 * comparison and not on time arithmetic. Events go in through add_event, and the lists are
 * compared by id. Raw SQL supplies the notes and an old deletion mark.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/calendar.h"
#include "calyra_core/models/event.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

class EventTest : public calyra_core::testing::DbTest {
 protected:
  void SetUp() override {
    work_ = must(calendar::add_calendar(conn(), "work", std::nullopt));
    home_ = must(calendar::add_calendar(conn(), "home", std::nullopt));
  }
  std::int64_t add(std::int64_t calendar_id, std::string_view start, std::string_view end, bool all_day = false) {
    return must(event::add_event(conn(), calendar_id, "e", start, end, all_day));
  }
  // Takes no calendar, so the result mixes events from work_ and home_.
  std::vector<std::int64_t> in_range(std::string_view from, std::string_view to) {
    return calyra_core::testing::ids_of(must(event::list_events_in_range(conn(), from, to)));
  }
  using Ids = std::vector<std::int64_t>;
  std::int64_t work_ = 0, home_ = 0;
};

TEST_F(EventTest, AddTrimsTitleAndStoresTimesAsGiven) {
  // The spaces and the tab around the title are trimmed, but an end that is no date at all is
  // accepted and kept.
  auto id = must(event::add_event(conn(), work_, "  Stand-up \t", "2024-05-02T09:00:00", "garbage", true));
  auto e = must(event::get_event(conn(), id));
  EXPECT_EQ(e.calendar_id, work_);
  EXPECT_EQ(e.title, "Stand-up");
  EXPECT_EQ(e.start_at, "2024-05-02T09:00:00");
  EXPECT_EQ(e.end_at, "garbage");
  EXPECT_TRUE(e.all_day);
  EXPECT_EQ(e.notes, "");
  EXPECT_EQ(e.deleted_at, std::nullopt);
  EXPECT_EQ(must(event::get_event_by_uuid(conn(), e.uuid)).id, id);
  EXPECT_EQ(error_of(event::get_event(conn(), 999)), "sqlite: Query returned no rows");
  EXPECT_EQ(error_of(event::add_event(conn(), 999, "x", "a", "b", false)),
            "sqlite: FOREIGN KEY constraint failed");
}

TEST_F(EventTest, RangeBoundsAreInclusiveTextComparisons) {
  auto meeting = add(work_, "2024-05-02T09:00:00", "2024-05-02T10:00:00");
  auto spanning = add(home_, "2024-04-30", "2024-05-05", true);
  // As text, 2024-05-01 is a prefix of 2024-05-01T00:00:00 and therefore smaller. This event ends
  // before a range that starts with the timed form, yet matches one that starts with the bare
  // date.
  auto day = add(home_, "2024-05-01", "2024-05-01", true);

  // An event matches when its start is not after the range's end and its end is not before the
  // range's start. A range from 10:00:00 still meets the meeting that ends then, but one from
  // 10:00:01 misses it. spanning starts on April 30 and so leads each result it is in.
  struct Case {
    const char *from, *to;
    Ids expected;
  } cases[] = {
      {"2024-05-02T10:00:00", "2024-05-02T12:00:00", {spanning, meeting}},  // touches the end
      {"2024-05-02T08:00:00", "2024-05-02T09:00:00", {spanning, meeting}},  // touches the start
      {"2024-05-02T10:00:01", "2024-05-02T12:00:00", {spanning}},
      // The date-only end sorts before the same day's midnight in timed form.
      {"2024-05-01T00:00:00", "2024-05-01T23:59:59", {spanning}},
      {"2024-05-01", "2024-05-01", {spanning, day}},
      {"2024-06-01", "2024-06-30", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
    EXPECT_EQ(in_range(c.from, c.to), c.expected);
  }
}

TEST_F(EventTest, ListsOrderByStartThenIdAndOmitDeleted) {
  // The latest event is inserted first, so ordering by id alone would put it at the head.
  auto late = add(work_, "2024-05-03T09:00:00", "2024-05-03T10:00:00");
  auto first = add(work_, "2024-05-01T09:00:00", "2024-05-01T10:00:00");
  auto twin = add(work_, "2024-05-01T09:00:00", "2024-05-01T11:00:00");
  auto gone = add(work_, "2024-05-02T09:00:00", "2024-05-02T10:00:00");
  auto other = add(home_, "2024-05-02T09:00:00", "2024-05-02T10:00:00");
  must(event::delete_event(conn(), gone, kOpTime));

  EXPECT_EQ(calyra_core::testing::ids_of(must(event::list_events(conn(), work_))), (Ids{first, twin, late}));
  EXPECT_EQ(in_range("2024-05-01", "2024-05-31"), (Ids{first, twin, other, late}));
}

TEST_F(EventTest, DeleteMarksOnceAndBlanksTitleAndNotes) {
  auto id = add(work_, "2024-05-01", "2024-05-01", true);
  // add_event takes no notes, so SQL fills them in to give the delete something to blank.
  must(conn().execute("UPDATE events SET notes = 'bring slides' WHERE id = ?1", {id}));
  must(event::delete_event(conn(), id, kOpTime));
  auto e = must(event::get_event(conn(), id));
  ASSERT_TRUE(e.deleted_at.has_value());
  // The delete writes the same stamp to both columns. The title and notes are emptied, but the
  // start stays.
  EXPECT_EQ(e.updated_at, *e.deleted_at);
  EXPECT_EQ(e.notes, "");
  EXPECT_EQ(e.title, "");
  EXPECT_EQ(e.start_at, "2024-05-01");

  // With an old mark in place, a second delete that stamped the row again would be noticed. The
  // missing id after it is accepted as well.
  must(conn().execute("UPDATE events SET deleted_at = '2000-01-01 00:00:00' WHERE id = ?1", {id}));
  must(event::delete_event(conn(), id, kOpTime));
  must(event::delete_event(conn(), 999, kOpTime));
  EXPECT_EQ(must(event::get_event(conn(), id)).deleted_at, "2000-01-01 00:00:00");
  EXPECT_TRUE(must(event::list_events(conn(), work_)).empty());
}

}  // namespace
