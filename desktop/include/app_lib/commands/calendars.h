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
#include "calyra_core/models/calendar.h"
#include "calyra_core/models/event.h"

namespace app_lib::commands {

// A calendar; the array it comes in carries its position.
struct CalendarDto {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::string color;

  static CalendarDto from(const calyra_core::models::calendar::Calendar& row);
  bool operator==(const CalendarDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("id", &CalendarDto::id), json_field("uuid", &CalendarDto::uuid),
                 json_field("name", &CalendarDto::name), json_field("color", &CalendarDto::color)};
};

// An event; its times of creation, change and deletion are not sent.
struct EventDto {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t calendar_id = 0;
  std::string title;
  std::string start_at;
  std::string end_at;
  bool all_day = false;
  std::string notes;

  static EventDto from(const calyra_core::models::event::Event& row);
  bool operator==(const EventDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("id", &EventDto::id),           json_field("uuid", &EventDto::uuid),
                 json_field("calendarId", &EventDto::calendar_id), json_field("title", &EventDto::title),
                 json_field("startAt", &EventDto::start_at), json_field("endAt", &EventDto::end_at),
                 json_field("allDay", &EventDto::all_day),   json_field("notes", &EventDto::notes)};
};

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
