/*
 * Applies create, update and delete operations for calendars and events to their tables. Both
 * entry points hand their three handlers to apply_op, and updates go on through a table that pairs
 * each field name with its setter. Deletion ties the two entities together: a calendar's delete
 * tombstones its events, and an event created in or moved to a calendar is checked against that
 * calendar's tombstone once its row is written. Deletes keep the rows, marking them and blanking
 * their texts.
 */
#include "calyra_sync_engine/appliers/calendar.h"

#include <array>
#include <string>

#include "try.h"

namespace calyra_sync_engine::calendar {
namespace {

using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_string_value;
using calyra_core::parse::string_member;
using calyra_core::util::exists;

// There is no test of deleted_at, so a deleted calendar still resolves. An event can thus be
// attached to it first and then be tombstoned by follow_deleted_calendar.
constexpr std::string_view kCalendarByUuid = "SELECT id FROM calendars WHERE uuid = ?1";

// ---- Calendars ----

EngineResult<void> create_calendar(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM calendars WHERE uuid = ?1", uuid));
  // A tombstoned calendar counts as found too, so a repeated create neither resets its fields nor
  // brings it back.
  if (found) return {};
  // The query places a new calendar after the last live one: a highest position of 3000 gives
  // 4000, and no live calendar gives 1000.
  LET(position, create_position(
                    conn, obj, "SELECT COALESCE(MAX(position), 0) + 1000 FROM calendars WHERE deleted_at IS NULL", {}));
  return run(conn, "INSERT INTO calendars (uuid, name, color, position, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             {SqlValue(uuid), SqlValue(text_or(obj, "name", "Untitled")), SqlValue(text_or(obj, "color", "#1a73e8")),
              SqlValue(position), SqlValue(ts)});
}

// The statements of these setters number their parameters alike: the value is ?1, the time ?2 and
// the uuid ?3. A new setter built on the same helpers has to keep that order.
EngineResult<void> set_calendar_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE calendars SET name = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_calendar_color(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE calendars SET color = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_calendar_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE calendars SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

constexpr auto kCalendarArms = std::to_array<FieldArm>({
    {"name", set_calendar_name},
    {"color", set_calendar_color},
    {"position", set_calendar_position},
});

EngineResult<void> update_calendar(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                   std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM calendars WHERE uuid = ?1", Gate::Nullable, "calendar",
                      kCalendarArms, uuid, field, value, ts);
}

EngineResult<void> delete_event(SqlConn& conn, std::string_view uuid, std::string_view ts);
EngineResult<void> tombstone_calendar(SqlConn& conn, std::string_view uuid, std::string_view ts);

// The events go first, so that the live events of a calendar deleted
// earlier are reached too. An event moved to another calendar after the
// delete's time, or out of it by its last move before that time, goes with
// it, as where the delete came first.
EngineResult<void> delete_calendar(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // The text has no part that varies by call, so it is built once. In the CASE, a history row
  // without a field is a create, whose value is an object holding calendar_uuid; an update's value
  // is the uuid itself.
  static const std::string kMovedAway = moved_under_deleted_sql(
      "event", "events", "calendars", "'calendar_uuid'",
      "CASE WHEN h.field IS NULL THEN '$.calendar_uuid' ELSE '$' END", "'calendar_uuid'");
  TRY(tombstone_calendar(conn, uuid, ts));
  return reach_moved_away(conn, kMovedAway, ts, delete_event);
}

EngineResult<void> tombstone_calendar(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // A row already tombstoned is matched again only by an earlier delete: with deleted_at at 10:00,
  // a delete of 09:00 matches and one of 11:00 does not. Both statements share the same two
  // parameters, the time as ?1 and the calendar's uuid as ?2.
  return run_all(
      conn,
      {
          "UPDATE events SET " TOMBSTONE_TIMES("events", "event", "?1") ", title = '', notes = '' WHERE calendar_id IN "
          "(SELECT id FROM calendars WHERE uuid = ?2) AND (deleted_at IS NULL OR deleted_at > ?1)",
          "UPDATE calendars SET " TOMBSTONE_TIMES("calendars", "calendar", "?1") ", name = '' WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
      },
      {SqlValue(ts), SqlValue(uuid)});
}

// ---- Events ----

// An event created or moved into a deleted calendar is tombstoned as the
// calendar's delete tombstones the events it finds.
EngineResult<void> follow_deleted_calendar(SqlConn& conn, std::string_view uuid) {
  // The calendar is found through the event's stored calendar_id, so this must run after the
  // insert or move has been written.
  return follow_deleted_parents(
      conn, "SELECT c.uuid, c.deleted_at FROM events e JOIN calendars c ON c.id = e.calendar_id WHERE e.uuid = ?1",
      uuid, {apply_calendar});
}

EngineResult<void> create_event(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(calendar_id, resolve_id(conn, kCalendarByUuid, string_member(obj, "calendar_uuid")));
  // A create whose calendar is not found succeeds without writing a row, and a later create of the
  // same event can still go through.
  if (!calendar_id) return {};
  LET(found, exists(conn, "SELECT 1 FROM events WHERE uuid = ?1", uuid));
  if (found) return {};
  // The start doubles as the fallback for the end: an event starting at 09:00 that names no end
  // also ends at 09:00.
  const std::string start_at = text_or(obj, "start_at", "");
  // The value may carry a deleted_at of its own, so an event can enter the table already
  // tombstoned.
  TRY(run(conn,
          "INSERT INTO events (uuid, calendar_id, title, start_at, end_at, all_day, notes, updated_at, deleted_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
          {SqlValue(uuid), SqlValue(*calendar_id), SqlValue(text_or(obj, "title", "Untitled")), SqlValue(start_at),
           SqlValue(text_or(obj, "end_at", start_at)), SqlValue(flag_or(obj, "all_day", false)),
           SqlValue(text_or(obj, "notes", "")), SqlValue(ts), text_or_null(obj, "deleted_at")}));
  return follow_deleted_calendar(conn, uuid);
}

EngineResult<void> set_event_title(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE events SET title = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_event_notes(SqlConn& conn, const FieldUpdate& u) {
  // The empty fallback has its counterpart in kEventTexts of crossed_delete.cpp, which restores
  // notes as '' after an update whose value is not text. The two have to change together.
  return set_string_or(conn, "UPDATE events SET notes = ?1, updated_at = ?2 WHERE uuid = ?3", u, "");
}

EngineResult<void> set_event_start(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE events SET start_at = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_event_end(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE events SET end_at = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_event_all_day(SqlConn& conn, const FieldUpdate& u) {
  return set_flag(conn, "UPDATE events SET all_day = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_event_calendar(SqlConn& conn, const FieldUpdate& u) {
  LET(calendar_uuid, parse_string_value(u.value));
  LET(calendar_id, resolve_id(conn, kCalendarByUuid, calendar_uuid ? &*calendar_uuid : nullptr));
  // A move to a calendar that is not found is skipped whole: updated_at stays as well, so the
  // skipped move does not advance the row's time.
  if (!calendar_id) return {};
  TRY(run(conn, "UPDATE events SET calendar_id = ?1, updated_at = ?2 WHERE uuid = ?3",
          {SqlValue(*calendar_id), SqlValue(u.ts), SqlValue(u.uuid)}));
  return follow_deleted_calendar(conn, u.uuid);
}

constexpr auto kEventArms = std::to_array<FieldArm>({
    {"title", set_event_title},
    {"notes", set_event_notes},
    {"start_at", set_event_start},
    {"end_at", set_event_end},
    {"all_day", set_event_all_day},
    {"calendar_uuid", set_event_calendar},
});

// A move into a calendar deleted before it (or after it, with no move
// between) that lost to a later move still takes the event with the
// calendar.
EngineResult<void> update_event(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                std::string_view ts) {
  static const std::string kStaleTarget = stale_move_target_sql("event", "calendars", "$", "'calendar_uuid'");
  // kStale keeps the address of kStaleTarget, so that string must be static as well and be
  // declared before it.
  static const StaleMove kStale{"calendar_uuid", &kStaleTarget, delete_event};
  return apply_update(conn, Gate::Standard, "event", kEventArms, kStale, uuid, field, value, ts);
}

// Sets the same columns as the events statement in tombstone_calendar. The texts blanked here are
// refilled from the history through kEventTexts when a tombstone is taken back, so another blanked
// column needs an entry there.
EngineResult<void> delete_event(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE events SET " TOMBSTONE_TIMES("events", "event", "?1") ", title = '', notes = '' WHERE uuid = ?2 AND "
             "(deleted_at IS NULL OR deleted_at > ?1)",
             {SqlValue(ts), SqlValue(uuid)});
}

}  // namespace

// Replayed deletes from crossed_delete.cpp come through these two entry points as well, with
// neither field nor value, so the delete handlers must not depend on them.
EngineResult<void> apply_calendar(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                  OptText value, std::string_view ts) {
  return apply_op(conn, "calendar", {create_calendar, update_calendar, delete_calendar}, uuid, op, field, value, ts);
}

EngineResult<void> apply_event(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field, OptText value,
                               std::string_view ts) {
  return apply_op(conn, "event", {create_event, update_event, delete_event}, uuid, op, field, value, ts);
}

}  // namespace calyra_sync_engine::calendar
