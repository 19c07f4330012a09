#include "app_lib/commands/calendars.h"

#include "answers.h"
#include "calyra_app_shared/mutations/calendar.h"

namespace app_lib::commands {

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

CommandResult<std::int64_t> add_calendar(AppState& state, std::string name) {
  return with_db(state,
                 [&](const Connection& conn) { return mutations::add_calendar(conn, name, /*color=*/std::nullopt); });
}

CommandResult<std::vector<CalendarDto>> list_calendars(AppState& state) {
  return with_db(state,
                 [](const Connection& conn) { return as_records<CalendarDto>(calendar::list_calendars(conn)); });
}

CommandResult<std::int64_t> add_event(AppState& state, std::int64_t calendar_id, std::string title,
                                      std::string start_at) {
  // The interface creates only all-day events of one day; a longer or timed
  // event arrives from another device.
  return with_db(state, [&](const Connection& conn) {
    return mutations::add_event(conn, calendar_id, title, start_at, start_at, /*all_day=*/true);
  });
}

CommandResult<std::monostate> delete_event(AppState& state, std::int64_t event_id) {
  return with_db(state, [&](const Connection& conn) { return as_null(mutations::delete_event(conn, event_id)); });
}

CommandResult<std::vector<EventDto>> list_events(AppState& state, std::int64_t calendar_id) {
  return with_db(state,
                 [&](const Connection& conn) { return as_records<EventDto>(event::list_events(conn, calendar_id)); });
}

CommandResult<std::vector<EventDto>> list_events_in_range(AppState& state, std::string from, std::string to) {
  return with_db(state, [&](const Connection& conn) {
    return as_records<EventDto>(event::list_events_in_range(conn, from, to));
  });
}

}  // namespace app_lib::commands
