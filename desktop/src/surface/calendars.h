// The calendar and event commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kCalendarRows[] = {
    sync_row<kNotInThisBuild>("add_calendar", str("name")),
    sync_row<kNotInThisBuild>("list_calendars"),
    sync_row<kNotInThisBuild>("add_event", i64("calendarId"), str("title"), str("startAt")),
    sync_row<kNotInThisBuild>("list_events", i64("calendarId")),
    sync_row<kNotInThisBuild>("list_events_in_range", str("from"), str("to")),
    sync_row<kNotInThisBuild>("delete_event", i64("eventId")),
};

}  // namespace app_lib::surface
