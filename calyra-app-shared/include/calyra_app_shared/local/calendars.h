// The local commands of calendars: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/models/calendar.h"
#include "calyra_core/models/event.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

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

  static constexpr auto kJsonFields = std::tuple{json_field("id", &EventDto::id),
                                                 json_field("uuid", &EventDto::uuid),
                                                 json_field("calendarId", &EventDto::calendar_id),
                                                 json_field("title", &EventDto::title),
                                                 json_field("startAt", &EventDto::start_at),
                                                 json_field("endAt", &EventDto::end_at),
                                                 json_field("allDay", &EventDto::all_day),
                                                 json_field("notes", &EventDto::notes)};
};

// A new last calendar of the default colour; answers its id.
Answer<std::int64_t> add_calendar(const calyra_core::sql::Connection& db, std::string name);
// The live calendars by position, then id.
Answer<std::vector<CalendarDto>> list_calendars(const calyra_core::sql::Connection& db);
// A new all-day event of zero length: `start_at` is its start and its end.
// A calendar id of no row fails on the foreign key. Answers its id.
Answer<std::int64_t> add_event(const calyra_core::sql::Connection& db, std::int64_t calendar_id, std::string title,
                               std::string start_at);
// Marks the event deleted; a deleted one is found and recorded again.
Answer<std::monostate> delete_event(const calyra_core::sql::Connection& db, std::int64_t event_id);
// The calendar's live events.
Answer<std::vector<EventDto>> list_events(const calyra_core::sql::Connection& db, std::int64_t calendar_id);
// The live events of every calendar that overlap [from, to], both ends
// included: start not after `to`, end not before `from`. A `from` after
// `to` is not refused.
Answer<std::vector<EventDto>> list_events_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                   std::string to);

}  // namespace calyra_app_shared::local
