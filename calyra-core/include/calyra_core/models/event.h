// Events: dated entries of one calendar.
//
// Times are ISO-8601 text, "YYYY-MM-DD" for all-day events and
// "YYYY-MM-DDTHH:MM:SS" for timed ones, stored as given and compared as text
// (byte order), which is time order within each shape. Events have no
// position; both lists order by start text, then id. Edits arrive only from
// other devices.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::event {

// One row of `events`.
struct Event {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t calendar_id = 0;
  std::string title;
  std::string start_at;
  std::string end_at;
  bool all_day = false;
  std::string notes;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// Adds an event with a trimmed title and empty notes; returns its id. The
// calendar is not looked up (the caller loads it first).
CoreResult<std::int64_t> add_event(const sql::Connection& conn, std::int64_t calendar_id, std::string_view title,
                                   std::string_view start_at, std::string_view end_at, bool all_day);

// The event with `id` / `uuid`, live or deleted; "Query returned no rows" when none.
CoreResult<Event> get_event(const sql::Connection& conn, std::int64_t id);
CoreResult<Event> get_event_by_uuid(const sql::Connection& conn, std::string_view uuid);

// The calendar's live events.
CoreResult<std::vector<Event>> list_events(const sql::Connection& conn, std::int64_t calendar_id);

// The live events of every calendar that overlap [range_start, range_end],
// both bounds inclusive: start_at <= range_end and end_at >= range_start.
CoreResult<std::vector<Event>> list_events_in_range(const sql::Connection& conn, std::string_view range_start,
                                                    std::string_view range_end);

// Soft-deletes the event if it is live, blanking its title and notes as the
// devices that apply the delete do. A missing or
// deleted event succeeds.
CoreResult<void> delete_event(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::event
