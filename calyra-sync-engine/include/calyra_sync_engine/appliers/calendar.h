// The calendar and event appliers: pulled operations of entity types
// "calendar" and "event" into `calendars` and `events`.
//
// Calendar create keys: name ("Untitled"), color ("#1a73e8"), position
// (after all live calendars). Update fields: name, color, position; the test
// lets a stored NULL updated_at pass, as old rows have none. A delete
// tombstones the calendar's live events first, then the calendar (its color
// and position stay).
//
// Event create keys: calendar_uuid (required; deleted calendars count, and
// tombstone the event as their delete did),
// title ("Untitled"), start_at (''), end_at (start_at), all_day, notes (''),
// deleted_at. Times are stored as they arrive. Update fields: title,
// notes (anything but a string clears them), start_at, end_at, all_day
// (only JSON true is all-day), calendar_uuid (an unknown calendar writes
// nothing).
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::calendar {

EngineResult<void> apply_calendar(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                  OptText value, std::string_view ts);

EngineResult<void> apply_event(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field, OptText value,
                               std::string_view ts);

}  // namespace calyra_sync_engine::calendar
