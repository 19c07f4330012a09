/*
 * Adds, finds, lists and deletes calendar events in the events table. Reads go through select_from
 * and from_row; the two lists skip deleted events, while the lookups by id and uuid still return
 * them. Start and end times are stored and compared as text, so the ordering and the range search
 * rely on callers using one sortable format.
 */
#include "calyra_core/models/event.h"

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"

namespace calyra_core::models::event {
namespace {

Event from_row(const sql::Row& r) {
  return Event{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .calendar_id = r.get<std::int64_t>("calendar_id"),
      .title = r.get<std::string>("title"),
      .start_at = r.get<std::string>("start_at"),
      .end_at = r.get<std::string>("end_at"),
      .all_day = r.get<bool>("all_day"),
      .notes = r.get<std::string>("notes"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string(
             "SELECT id, uuid, calendar_id, title, start_at, end_at, all_day, notes, created_at, updated_at, "
             "deleted_at FROM events ")
      .append(rest);
}

}  // namespace

// The title is trimmed of surrounding whitespace, while the times are stored as given. Notes are
// not part of the INSERT and start with the table's own value.
CoreResult<std::int64_t> add_event(const sql::Connection& conn, std::int64_t calendar_id, std::string_view title,
                                   std::string_view start_at, std::string_view end_at, bool all_day) {
  return detail::insert(conn,
                        "INSERT INTO events (uuid, calendar_id, title, start_at, end_at, all_day) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                        {new_uuid(), calendar_id, trim_ws(title), start_at, end_at, all_day});
}

CoreResult<Event> get_event(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<Event> get_event_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(select_from("WHERE uuid = ?1"), {uuid}, from_row);
}

CoreResult<std::vector<Event>> list_events(const sql::Connection& conn, std::int64_t calendar_id) {
  return conn.query_map(
      select_from("WHERE calendar_id = ?1 AND deleted_at IS NULL ORDER BY start_at ASC, id ASC"), {calendar_id},
      from_row);
}

CoreResult<std::vector<Event>> list_events_in_range(const sql::Connection& conn, std::string_view range_start,
                                                    std::string_view range_end) {
  // Finds events that overlap the range, on whatever calendar, including ones that start before it
  // or end after it. Both ends are inclusive: for 09:00 to 12:00, an event from 08:00 to 09:00 is
  // returned because its end equals the range start, and one starting at 12:30 is not.
  return conn.query_map(
      select_from("WHERE deleted_at IS NULL AND start_at <= ?2 AND end_at >= ?1 ORDER BY start_at ASC, id ASC"),
      {range_start, range_end}, from_row);
}

// The title and notes are overwritten in the same statement that sets deleted_at, so clearing the
// mark later would not bring the text back. The calendar and times stay in the row. An event
// already deleted matches nothing and keeps its first deletion time.
CoreResult<void> delete_event(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::write(conn,
                       // Blanked as every other device's applier leaves it.
                       "UPDATE events SET deleted_at = ?2, updated_at = ?2, title = '', notes = '' "
                       "WHERE id = ?1 AND deleted_at IS NULL",
                       {id, ts});
}

}  // namespace calyra_core::models::event
