// The calendar and event commands.
#pragma once

#include "app_lib/commands/calendars.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Binds the calendar and event commands as synchronous rows, so a body runs to its end on the
// thread that dispatches the call. Ids are read as integers, while startAt, from and to reach the
// bodies as text, in the order of the keys.
inline constexpr CommandRow kCalendarRows[] = {
    sync_row<&commands::add_calendar>("add_calendar", str("name")),
    sync_row<&commands::list_calendars>("list_calendars"),
    sync_row<&commands::add_event>("add_event", i64("calendarId"), str("title"), str("startAt")),
    sync_row<&commands::list_events>("list_events", i64("calendarId")),
    sync_row<&commands::list_events_in_range>("list_events_in_range", str("from"), str("to")),
    sync_row<&commands::delete_event>("delete_event", i64("eventId")),
};

}  // namespace app_lib::surface
