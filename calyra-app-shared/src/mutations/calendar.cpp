/*
 * Writes calendars and events and records a matching operation for each change. An add inserts the
 * row, reads it back and records its stored values, all inside one in_transaction call, so row and
 * operation belong together. Deletion leaves that sequence to record_row_delete.
 */
#include "calyra_app_shared/mutations/calendar.h"

#include "calyra_core/models/calendar.h"
#include "calyra_core/models/event.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::mutations {
namespace {

namespace calendar = calyra_core::models::calendar;
namespace event = calyra_core::models::event;
using calyra_core::sql::Connection;

}  // namespace

MutationResult<std::int64_t> add_calendar(const Connection& conn, std::string_view name,
                                          const std::optional<std::string>& color, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, calendar::add_calendar(conn, name, color));
    // Read back because the uuid and the position are not among the arguments; the operation needs
    // both.
    LET(row, calendar::get_calendar(conn, id));
    TRY(record_create_op(conn, EntityType::Calendar, row.uuid,
                         {{"color", row.color}, {"name", row.name}, {"position", row.position}}, hook));
    return id;
  });
}

MutationResult<std::int64_t> add_event(const Connection& conn, std::int64_t calendar_id, std::string_view title,
                                       std::string_view start_at, std::string_view end_at, bool all_day,
                                       const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, event::add_event(conn, calendar_id, title, start_at, end_at, all_day));
    LET(row, event::get_event(conn, id));
    // The operation names the calendar by uuid, not by the numeric calendar_id, so the owner has
    // to be loaded as well.
    LET(owner, calendar::get_calendar(conn, calendar_id));
    // No notes: a new event's are empty.
    TRY(record_create_op(conn, EntityType::Event, row.uuid,
                         {{"all_day", row.all_day},
                          {"calendar_uuid", owner.uuid},
                          {"end_at", row.end_at},
                          {"start_at", row.start_at},
                          {"title", row.title}},
                         hook));
    return id;
  });
}

MutationResult<void> delete_event(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  // The delete takes the timestamp it is handed instead of making its own, so keep passing ts
  // through to the model.
  return record_row_delete(
      conn, EntityType::Event, hook, [&] { return event::get_event(conn, id); },
      [&](std::string_view ts) { return event::delete_event(conn, id, ts); });
}

}  // namespace calyra_app_shared::mutations
