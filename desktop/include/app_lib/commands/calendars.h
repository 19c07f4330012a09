// The calendar module's commands: calendars and their events.
//
// Each body runs in the frame of frame.h; calendars and events are named by
// local id. Start and end texts are ISO-8601 ("YYYY-MM-DD" all day,
// "YYYY-MM-DDTHH:MM:SS" timed), stored as sent and compared as text, never
// parsed here. Both event lists are by start text, then id.
//
// There is no command that renames, recolours or deletes a calendar, or
// edits an event: those changes arrive only from other devices.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/calendars.h"
#include "calyra_core/models/calendar.h"
#include "calyra_core/models/event.h"

namespace app_lib::commands {

using calyra_app_shared::local::CalendarDto;
using calyra_app_shared::local::EventDto;

// A new last calendar of the default colour; answers its id.
CommandResult<std::int64_t> add_calendar(AppState& state, std::string name);
// The live calendars by position, then id.
CommandResult<std::vector<CalendarDto>> list_calendars(AppState& state);
// A new all-day event of zero length: `start_at` is its start and its end.
// A calendar id of no row fails on the foreign key. Answers its id.
CommandResult<std::int64_t> add_event(AppState& state, std::int64_t calendar_id, std::string title,
                                      std::string start_at);
// Marks the event deleted; a deleted one is found and recorded again.
CommandResult<std::monostate> delete_event(AppState& state, std::int64_t event_id);
// The calendar's live events.
CommandResult<std::vector<EventDto>> list_events(AppState& state, std::int64_t calendar_id);
// The live events of every calendar that overlap [from, to], both ends
// included: start not after `to`, end not before `from`. A `from` after
// `to` is not refused.
CommandResult<std::vector<EventDto>> list_events_in_range(AppState& state, std::string from, std::string to);

}  // namespace app_lib::commands
