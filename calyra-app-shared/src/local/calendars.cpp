/*
 * Answers the interface's calendar and event requests from the local database. Each operation
 * hands in_frame a lambda, and in_frame supplies the connection that the lambda works on. Changes
 * go through mutations, while reads go to the core models and have their rows turned into DTOs by
 * as_records.
 */
#include "calyra_app_shared/local/calendars.h"

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/calendar.h"

namespace calyra_app_shared::local {

namespace {

using calyra_core::sql::Connection;
using detail::as_null;
using detail::as_records;
namespace mutations = calyra_app_shared::mutations;
namespace calendar = calyra_core::models::calendar;
namespace event = calyra_core::models::event;

}  // namespace

CalendarDto CalendarDto::from(const calendar::Calendar& row) {
  return CalendarDto{.id = row.id, .uuid = row.uuid, .name = row.name, .color = row.color};
}

// The row is const, so its fields are copied and the caller's row stays intact.
EventDto EventDto::from(const event::Event& row) {
  return EventDto{.id = row.id,
                  .uuid = row.uuid,
                  .calendar_id = row.calendar_id,
                  .title = row.title,
                  .start_at = row.start_at,
                  .end_at = row.end_at,
                  .all_day = row.all_day,
                  .notes = row.notes};
}

Answer<std::int64_t> add_calendar(const calyra_core::sql::Connection& db, std::string name) {
  // The lambda holds name by reference, which is valid only until this function returns. Passing
  // nullopt leaves the new calendar without a chosen color.
  return in_frame(db,
                  [&](const Connection& conn) { return mutations::add_calendar(conn, name, /*color=*/std::nullopt); });
}

Answer<std::vector<CalendarDto>> list_calendars(const calyra_core::sql::Connection& db) {
  return in_frame(db, [](const Connection& conn) { return as_records<CalendarDto>(calendar::list_calendars(conn)); });
}

Answer<std::int64_t> add_event(const calyra_core::sql::Connection& db, std::int64_t calendar_id, std::string title,
                               std::string start_at) {
  // The interface creates only all-day events of one day; a longer or timed
  // event arrives from another device.
  return in_frame(db, [&](const Connection& conn) {
    // start_at fills both the start and the end argument, so "2024-05-01" gives an event that
    // starts and ends on 2024-05-01.
    return mutations::add_event(conn, calendar_id, title, start_at, start_at, /*all_day=*/true);
  });
}

Answer<std::monostate> delete_event(const calyra_core::sql::Connection& db, std::int64_t event_id) {
  return in_frame(db, [&](const Connection& conn) { return as_null(mutations::delete_event(conn, event_id)); });
}

Answer<std::vector<EventDto>> list_events(const calyra_core::sql::Connection& db, std::int64_t calendar_id) {
  return in_frame(db,
                  [&](const Connection& conn) { return as_records<EventDto>(event::list_events(conn, calendar_id)); });
}

Answer<std::vector<EventDto>> list_events_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                   std::string to) {
  // Both bounds are forwarded as text, and no calendar id goes with them, so the query isn't
  // narrowed to one calendar.
  return in_frame(
      db, [&](const Connection& conn) { return as_records<EventDto>(event::list_events_in_range(conn, from, to)); });
}

}  // namespace calyra_app_shared::local
