/*
 * Reworks tombstones after a row has been moved, so that what stays deleted follows from the move
 * and the recorded deletes together. settle takes the deleted_at the row had before the move and
 * reads the one it has now. It revives the rows tombstoned at either time, refilling blanked texts
 * from history_log, and then applies the recorded deletes from the earlier time on again. The
 * Family picked by entity type supplies the queries, tables and appliers for this.
 */
#include "crossed_delete.h"
#include "crossed_delete_family.h"
#include "crossed_delete_items.h"
#include "crossed_delete_mail.h"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "calyra_core/history.h"
#include "calyra_sync_engine/appliers/calendar.h"
#include "calyra_sync_engine/appliers/list.h"
#include "calyra_sync_engine/appliers/reading.h"
#include "calyra_sync_engine/appliers/task.h"
#include "calyra_sync_engine/field_clock.h"
#include "crossed_delete_note.h"
#include "try.h"

namespace calyra_sync_engine::crossed_delete {
namespace {

// The strings are the table, the entity type, the column, the fallback for a create and the
// fallback for an update. Fallbacks go into the SQL as they stand, so a text brings its own
// quotes. An empty update fallback means that an update whose value is not text does not count;
// one of '' means that it clears the column.
constexpr std::array<Blanked, 4> kPlanningTexts{{
    {"tasks", "task", "title", "'Untitled'", ""},
    {"tasks", "task", "notes", "''", "''"},
    {"lists", "list", "name", "'Untitled'", ""},
    {"sections", "section", "name", "'Untitled'", ""},
}};
constexpr std::array<Blanked, 2> kEventTexts{{
    {"events", "event", "title", "'Untitled'", ""},
    {"events", "event", "notes", "''", "''"},
}};
// A saved page's address is written by its create alone ("-": no update
// counts).
constexpr std::array<Blanked, 4> kSavedPageTexts{{
    {"saved_pages", "saved_page", "url", "''", "-"},
    {"saved_pages", "saved_page", "title", "'Untitled'", ""},
    {"saved_pages", "saved_page", "excerpt", "''", "''"},
    {"saved_pages", "saved_page", "favicon", "NULL", "NULL"},
}};

constexpr std::array<Table, 3> kPlanningTables{{{"lists", "list"}, {"sections", "section"}, {"tasks", "task"}}};
constexpr std::array<Table, 1> kEventTables{{{"events", "event"}}};
constexpr std::array<Table, 1> kSavedPageTables{{{"saved_pages", "saved_page"}}};

// The first part seeds the set with the rows tombstoned at ?1 or ?2; a time that is absent is
// bound as NULL, which IN never matches. The second part adds the containers of rows already
// named: a task's parent, list and section, a list's parent and a section's list.
constexpr std::string_view kPlanningReaching = REACHING(
    "SELECT uuid FROM tasks WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM lists WHERE deleted_at IN (?1, ?2) "
    "UNION SELECT uuid FROM sections WHERE deleted_at IN (?1, ?2)",
    " UNION SELECT p.uuid FROM named n JOIN tasks t ON t.uuid = n.uuid JOIN tasks p ON p.id = t.parent_id UNION "
    "SELECT l.uuid FROM named n JOIN tasks t ON t.uuid = n.uuid JOIN lists l ON l.id = t.list_id UNION SELECT s.uuid "
    "FROM named n JOIN tasks t ON t.uuid = n.uuid JOIN sections s ON s.id = t.section_id UNION SELECT p.uuid FROM "
    "named n JOIN lists t ON t.uuid = n.uuid JOIN lists p ON p.id = t.parent_id UNION SELECT l.uuid FROM named n "
    "JOIN sections s ON s.uuid = n.uuid JOIN lists l ON l.id = s.list_id");
// The calendar is named although kEventTables leaves calendars out: its delete can be replayed
// over its events, but its own row is not revived here.
constexpr std::string_view kEventReaching = REACHING(
    "SELECT uuid FROM events WHERE deleted_at IN (?1, ?2)",
    " UNION SELECT c.uuid FROM named n JOIN events e ON e.uuid = n.uuid JOIN calendars c ON c.id = e.calendar_id");
constexpr std::string_view kNotePageReaching = REACHING(NOTE_PAGE_SEEDS, NOTE_PAGE_PARENTS);
constexpr std::string_view kSavedPageReaching = REACHING(
    "SELECT uuid FROM saved_pages WHERE deleted_at IN (?1, ?2)",
    " UNION SELECT r.uuid FROM named n JOIN saved_pages p ON p.uuid = n.uuid JOIN reading_lists r ON r.id = "
    "p.reading_list_id");

// Whatever is neither a list nor a task is taken for a section, so a type added to the family's
// JSON array needs its own case here.
Applier planning_applier(std::string_view entity) {
  return entity == "list" ? list::apply_list : entity == "task" ? task::apply_task : section::apply_section;
}
Applier calendar_applier(std::string_view entity) {
  return entity == "calendar" ? calendar::apply_calendar : calendar::apply_event;
}
Applier reading_applier(std::string_view entity) {
  return entity == "reading_list" ? reading::apply_reading_list : reading::apply_saved_page;
}

// The JSON array does two jobs: it selects the types whose deletes are replayed, and its order
// ranks deletes of equal time, so a list's delete runs before a task's.
constexpr Family kPlanning{kPlanningTexts, kPlanningTables, kPlanningReaching, R"(["list", "task", "section"])",
                           planning_applier};
constexpr Family kCalendars{kEventTexts, kEventTables, kEventReaching, R"(["calendar", "event"])", calendar_applier};

constexpr Family kReading{kSavedPageTexts, kSavedPageTables, kSavedPageReaching, R"(["reading_list", "saved_page"])",
                          reading_applier};

// Texts and tables can stay empty because settle calls note_pages::revive in place of the shared
// revive, which is what reads them.
constexpr Family kNotePages{{},      {},      kNotePageReaching, note_pages::kDeletedTypes, note_pages::applier,
                            nullptr, nullptr, note_pages::revive};

// An entity without a case of its own falls through to kPlanning, so a new type that can be moved
// has to be added here, or it is settled against tasks, lists and sections.
const Family& family_of(std::string_view entity) {
  if (entity == "note_page") return kNotePages;
  if (entity == "project_item") return project_items();
  if (entity == "email_message") return mail_messages();
  return entity == "event" ? kCalendars : entity == "saved_page" ? kReading : kPlanning;
}

// Builds the UPDATE that refills one column from the newest history row that wrote it, the higher
// id winning at equal times. A create supplies the key named like the column, an update its whole
// value. With a title created as A, updated to B and later updated to the number 7, the 7 does not
// count and B returns; for notes the same 7 would give ''. If no history row counts, the outer
// COALESCE keeps the column as it is.
std::string restore_text_sql(const Blanked& b) {
  // The plain json_extract is enough for the two special fallbacks: the condition added last
  // admits only text values for the empty one, and AND 0 shuts out every update for "-".
  const std::string update_value =
      b.update_default.empty() || b.update_default == "-" ? "json_extract(h.value, '$')"
                               : fmt::format("(CASE WHEN json_type(h.value) = 'text' THEN json_extract(h.value, '$') "
                                             "ELSE {} END)",
                                             b.update_default);
  return fmt::format(
      "UPDATE {0} SET {2} = COALESCE((SELECT CASE WHEN h.operation = 'create' THEN COALESCE(CASE WHEN "
      "json_type(h.value, '$.{2}') = 'text' THEN json_extract(h.value, '$.{2}') END, {3}) ELSE {4} END FROM "
      "history_log h WHERE h.entity_uuid = {0}.uuid AND h.entity_type = '{1}' AND json_valid(h.value) AND "
      "((h.operation = 'create' AND h.field IS NULL) OR (h.operation = 'update' AND h.field = '{2}'{5})) ORDER BY "
      "h.op_timestamp DESC, h.id DESC LIMIT 1), {2}) WHERE deleted_at = ?1",
      b.table, b.entity, b.column, b.create_default, update_value,
      b.update_default.empty() ? " AND json_type(h.value) = 'text'" : b.update_default == "-" ? " AND 0" : "");
}

// updated_at goes back to the newest recorded operation that is not a delete, leaving out moves
// matched by SELF_PARENT_MOVE. With a create at 10, an update at 20 and a delete at 30 it becomes
// 20; with no such operation it stays.
std::string revive_sql(std::string_view table, std::string_view entity) {
  return fmt::format(
      "UPDATE {0} SET deleted_at = NULL, updated_at = COALESCE((SELECT MAX(h.op_timestamp) FROM history_log h WHERE "
      "h.entity_uuid = {0}.uuid AND h.entity_type = '{1}' AND h.operation != 'delete' AND NOT " SELF_PARENT_MOVE("h")
      "), updated_at) WHERE "
      "deleted_at = ?1",
      table, entity);
}

// The family's rows tombstoned at `ts`, live again with their latest texts.
EngineResult<void> revive(SqlConn& conn, const Family& family, std::string_view ts) {
  // The texts have to come back first: restore_text_sql finds its rows by deleted_at = ts, and
  // revive_sql clears that very column.
  for (const Blanked& b : family.texts) {
    TRY(run(conn, restore_text_sql(b), {SqlValue(ts)}));
  }
  if (family.restore) TRY(family.restore(conn, ts));
  for (const auto& [table, entity] : family.tables) {
    TRY(run(conn, revive_sql(table, entity), {SqlValue(ts)}));
  }
  return {};
}

// The earliest recorded delete of each row of the entity types ?3 (a JSON
// array).
#define EARLIEST_DELETES                                                                                        \
  "SELECT entity_type, entity_uuid, MIN(op_timestamp) AS t FROM history_log WHERE operation = 'delete' AND "  \
  "entity_type IN (SELECT value FROM json_each(?3)) GROUP BY entity_type, entity_uuid"

// Whether one of them is at ?1 (?2 unused).
constexpr std::string_view kRecordedDeleteAt =
    "SELECT 1 FROM (" EARLIEST_DELETES ") WHERE t = ?1 AND ?2 IS NULL";

// Every recorded delete since `since` of a row of the family among
// `reaching` (a JSON array of uuids), at its earliest time, applied again
// in time order (a container before what it holds at one time).
EngineResult<void> replay_deletes(SqlConn& conn, const Family& family, std::string_view since,
                                  const SqlValue& reaching) {
  // One row: "type<US>uuid<US>time" records joined by RS, in order.
  LET(row, conn.query_opt("SELECT group_concat(entity_type || char(31) || entity_uuid || char(31) || t, char(30)) "
                          "FROM (" EARLIEST_DELETES " HAVING MIN(op_timestamp) >= ?1 AND entity_uuid IN (SELECT value "
                          "FROM json_each(?2)) ORDER BY t, (SELECT key FROM json_each(?3) WHERE value = entity_type), "
                          "entity_uuid)",
                          {SqlValue(since), reaching, SqlValue(family.deleted_types)}));
  // With no delete to replay, group_concat gives a row holding NULL, which becomes an empty string
  // here and leaves the loop without a pass. The whole list is read before the first delete is
  // applied, so the replay cannot alter its own input.
  const std::string joined = row && !row->empty() && (*row)[0].text() ? *(*row)[0].text() : std::string();
  for (std::size_t at = 0; at < joined.size();) {
    std::size_t end = joined.find('\x1e', at);
    if (end == std::string::npos) end = joined.size();
    const std::string_view record(joined.data() + at, end - at);
    at = end + 1;
    // In "event<US>u1<US>t1" a is 5 and b is 8, so the type is the first 5 characters, the uuid
    // the 2 from offset 6 and the time the rest from offset 9. A record without two separators is
    // skipped.
    const std::size_t a = record.find('\x1f');
    const std::size_t b = a == std::string_view::npos ? a : record.find('\x1f', a + 1);
    if (b == std::string_view::npos) continue;
    const Applier apply = family.applier(record.substr(0, a));
    // The delete goes through the entity's ordinary applier at its recorded time, so it also
    // reaches contained rows, as a calendar's delete does its events.
    TRY(apply(conn, record.substr(a + 1, b - a - 1), "delete", std::nullopt, std::nullopt, record.substr(b + 1)));
  }
  return {};
}

}  // namespace

EngineResult<std::optional<std::string>> deleted_at(SqlConn& conn, std::string_view entity, std::string_view uuid) {
  // An entity type without a table, a missing row and a live row all give nothing, so a caller
  // cannot tell them apart.
  const auto table = calyra_core::history::table_for_entity_type(entity);
  if (!table) return std::optional<std::string>();
  LET(row, conn.query_opt(fmt::format("SELECT deleted_at FROM {} WHERE uuid = ?1", *table), {SqlValue(uuid)}));
  if (!row || row->empty() || !(*row)[0].text()) return std::optional<std::string>();
  return std::optional<std::string>(*(*row)[0].text());
}

EngineResult<void> settle(SqlConn& conn, const Move& move, const std::optional<std::string>& before) {
  LET(after, deleted_at(conn, move.entity, move.uuid));
  // With no tombstone on either side of the move there is nothing to take back, and the history is
  // left untouched.
  if (!before && !after) return {};
  // The deletes settle from the history, which holds the move only once it
  // is applied: it is held there meanwhile, and taken out before the pull
  // records it.
  TRY(run(conn,
          "INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, origin) VALUES "
          "(?1, ?2, 'update', ?3, ?4, ?5, 'pending')",
          {SqlValue(move.entity), SqlValue(move.uuid), SqlValue(move.field),
           move.value ? SqlValue(*move.value) : SqlValue(), SqlValue(move.ts)}));
  // This must directly follow the insert: another insert on the connection would change the id,
  // and the DELETE at the end would then remove the wrong history row.
  LET(held, conn.query_opt("SELECT last_insert_rowid()", {}));
  const SqlValue held_id = held && !held->empty() ? (*held)[0] : SqlValue();
  const Family& family = family_of(move.entity);
  // The set has to be read before anything is revived, since the planning, event and saved page
  // queries find their seeds by the deleted_at that reviving clears.
  LET(reaching, conn.query_opt(family.reaching_sql, {before ? SqlValue(*before) : SqlValue(), after ? SqlValue(*after) : SqlValue()}));
  const SqlValue reached = reaching && !reaching->empty() ? (*reaching)[0] : SqlValue("[]");
  EngineResult<void> settled;
  // If both times are equal, the second pass of the shared revive matches no row, because the
  // first has already cleared that deleted_at. After an error the remaining pass is skipped.
  for (const std::optional<std::string>& at : {before, after}) {
    if (!at || !settled) continue;
    // Only a tombstone that a recorded delete will give again is taken
    // back; one the history knows nothing of stays.
    auto recorded = conn.query_opt(kRecordedDeleteAt, {SqlValue(*at), SqlValue(), SqlValue(family.deleted_types)});
    if (!recorded) settled = engine_fail(std::move(recorded.error()));
    else if (*recorded) settled = family.revive ? family.revive(conn, *at) : revive(conn, family, *at);
  }
  // Starting at the earlier time covers both groups of revived rows: with before at 10 and after
  // at 7, a replay from 10 would leave the rows revived from 7 alive.
  const std::string since = before && after ? std::min(*before, *after) : before ? *before : *after;
  if (settled) settled = replay_deletes(conn, family, since, reached);
  if (settled && family.settled) settled = family.settled(conn, reached);
  // Errors of the revive and the replay are gathered in settled rather than returned at once, so
  // that the held move is still taken out of the history before they are passed on.
  TRY(run(conn, "DELETE FROM history_log WHERE id = ?1", {held_id}));
  return settled;
}

}  // namespace calyra_sync_engine::crossed_delete
