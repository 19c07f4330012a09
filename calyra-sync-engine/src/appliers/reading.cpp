/*
 * Applies create, update and delete operations to the reading_lists and saved_pages tables. The
 * two public functions at the end give apply_op the three handlers of their table, and the update
 * handlers give apply_update a table that pairs field names with setters. Rows are found by uuid,
 * and a delete keeps the row as a tombstone with its text emptied. The two tables meet when a list
 * is deleted: the delete sweeps the list's pages, while a page create or move writes its row first
 * and then calls follow_deleted_list, so that either order of arrival is handled.
 */
#include "calyra_sync_engine/appliers/reading.h"

#include <array>
#include <string>

#include "try.h"

namespace calyra_sync_engine::reading {
namespace {

using calyra_core::parse::i64_member;
using calyra_core::parse::i64_of;
using calyra_core::parse::parse_bool_value;
using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_string_value;
using calyra_core::parse::string_member;

// There is no deleted_at test here, so a tombstoned list still resolves. create_page and move_page
// depend on that: they store the page in the deleted list, and follow_deleted_list then finds the
// deletion through the stored row.
constexpr std::string_view kListByUuid = "SELECT id FROM reading_lists WHERE uuid = ?1";

// ---- reading lists

EngineResult<void> create_list(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  // The test counts tombstones too, so a create that arrives again neither overwrites later edits
  // nor brings a deleted list back.
  LET(found, calyra_core::util::exists(conn, "SELECT 1 FROM reading_lists WHERE uuid = ?1", uuid));
  if (found) return {};
  // Every live reading list is a sibling of every other.
  LET(position, create_position(conn, obj,
                                    "SELECT COALESCE(MAX(position), 0) + 1000 FROM reading_lists "
                                    "WHERE deleted_at IS NULL",
                                    {}));
  // The sibling query above yields 4000 when the live lists stand at 1000 and 3000, and 1000 when
  // there is no live list.
  return run(conn, "INSERT INTO reading_lists (uuid, name, position, updated_at) VALUES (?1, ?2, ?3, ?4)",
             {uuid, text_or(obj, "name", "Untitled"), position, ts});
}

EngineResult<void> set_list_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE reading_lists SET name = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_list_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE reading_lists SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

constexpr auto kListArms = std::to_array<FieldArm>({
    {"name", set_list_name},
    {"position", set_list_position},
});

// Declared ahead because delete_list calls tombstone_list and passes delete_saved_page as a
// callback, and both are defined further down.
EngineResult<void> delete_saved_page(SqlConn& conn, std::string_view uuid, std::string_view ts);
EngineResult<void> tombstone_list(SqlConn& conn, std::string_view uuid, std::string_view ts);

// A page moved to another reading list after the delete's time, or out of
// it by its last move before that time, goes with it, as where the delete
// came first.
EngineResult<void> delete_list(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // The CASE picks the JSON path for each kind of history row: a create has no field and holds the
  // uuid inside an object, while a move's value is the bare uuid string, read with '$'.
  static const std::string kMovedAway = moved_under_deleted_sql(
      "saved_page", "saved_pages", "reading_lists", "'reading_list_uuid'",
      "CASE WHEN h.field IS NULL THEN '$.reading_list_uuid' ELSE '$' END", "'reading_list_uuid'");
  TRY(tombstone_list(conn, uuid, ts));
  // tombstone_list sees only the pages whose row points at the list now; this second step goes by
  // the history to reach the others, and deletes each as a page of its own.
  return reach_moved_away(conn, kMovedAway, ts, delete_saved_page);
}

// The time test lets the earliest delete win. With a list delete at time 3, a page deleted at 5 is
// rewritten, and one deleted at 2 is left alone. The page statement does not look at the list's
// own deleted_at, so live pages are still swept when the list was already deleted earlier.
EngineResult<void> tombstone_list(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  TRY(run(conn,
              "UPDATE saved_pages SET " TOMBSTONE_TIMES("saved_pages", "saved_page", "?1") ", url = '', title = '', excerpt = '', "
              "favicon = NULL WHERE reading_list_id IN (SELECT id FROM reading_lists WHERE uuid = ?2) "
              "AND (deleted_at IS NULL OR deleted_at > ?1)",
              {ts, uuid}));
  return run(conn,
             "UPDATE reading_lists SET " TOMBSTONE_TIMES("reading_lists", "reading_list", "?1") ", name = '' WHERE uuid = ?2 "
             "AND (deleted_at IS NULL OR deleted_at > ?1)",
             {ts, uuid});
}

// ---- saved pages

// A page saved or moved into a deleted reading list is tombstoned as the
// list's delete tombstones the pages it finds.
EngineResult<void> follow_deleted_list(SqlConn& conn, std::string_view uuid) {
  // The query reads the list from the page's stored row, so it must run after that row is written.
  // Passing apply_reading_list means the page is tombstoned by the list's ordinary delete code.
  return follow_deleted_parents(conn,
                                "SELECT r.uuid, r.deleted_at FROM saved_pages s JOIN reading_lists r ON r.id = "
                                "s.reading_list_id WHERE s.uuid = ?1",
                                uuid, {apply_reading_list});
}

EngineResult<void> create_page(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(list_id, resolve_id(conn, kListByUuid, string_member(obj, "reading_list_uuid")));
  // A page cannot be stored without a list row, so when the uuid resolves to none the create
  // writes nothing and still returns success.
  if (!list_id) return {};
  LET(found, calyra_core::util::exists(conn, "SELECT 1 FROM saved_pages WHERE uuid = ?1", uuid));
  if (found) return {};
  // created_at may come from the value and falls back to the operation's time, while updated_at is
  // always the operation's time. A missing size is stored as NULL, not 0.
  TRY(run(conn,
          "INSERT INTO saved_pages (uuid, reading_list_id, url, title, excerpt, completed, completed_at, "
          "content_status, content_size_bytes, favicon, created_at, updated_at, archived_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
          {uuid, *list_id, text_or(obj, "url", ""), text_or(obj, "title", "Untitled"), text_or(obj, "excerpt", ""),
           flag_or(obj, "completed", false), text_or_null(obj, "completed_at"),
           text_or(obj, "content_status", "pending"), or_null(i64_member(obj, "content_size_bytes")),
           text_or_null(obj, "favicon"), text_or(obj, "created_at", ts), ts, text_or_null(obj, "archived_at")}));
  return follow_deleted_list(conn, uuid);
}

EngineResult<void> set_title(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE saved_pages SET title = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_excerpt(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE saved_pages SET excerpt = ?1, updated_at = ?2 WHERE uuid = ?3", u, "");
}

// A value that is not a JSON string falls back to "pending", the same default create_page uses;
// keep the two alike.
EngineResult<void> set_content_status(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE saved_pages SET content_status = ?1, updated_at = ?2 WHERE uuid = ?3", u,
                       "pending");
}

// The nullopt fallback stores NULL, so a JSON null clears the column. The two setters below work
// the same way.
EngineResult<void> set_favicon(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE saved_pages SET favicon = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

EngineResult<void> set_archived_at(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE saved_pages SET archived_at = ?1, updated_at = ?2 WHERE uuid = ?3", u,
                       std::nullopt);
}

// Changes the time alone; the completed flag stays as it is, unlike in mark_completed.
EngineResult<void> set_completed_at(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE saved_pages SET completed_at = ?1, updated_at = ?2 WHERE uuid = ?3", u,
                       std::nullopt);
}

// Completing without a time stores the date of the operation's timestamp;
// reopening clears the time.
EngineResult<void> mark_completed(SqlConn& conn, bool completed, SqlValue completed_at, const FieldUpdate& u) {
  if (!completed) {
    return run(conn, "UPDATE saved_pages SET completed = 0, completed_at = NULL, updated_at = ?1 WHERE uuid = ?2",
               {u.ts, u.uuid});
  }
  // The stored completed_at is not consulted, so completing a page again without a time replaces
  // its old time with this operation's date.
  return run(conn,
             "UPDATE saved_pages SET completed = 1, completed_at = COALESCE(?1, date(?2)), updated_at = ?2 "
             "WHERE uuid = ?3",
             {std::move(completed_at), u.ts, u.uuid});
}

// The value is an object; one without a completed flag counts as false and reopens the page.
EngineResult<void> set_complete(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  return mark_completed(conn, flag_or(obj, "completed", false) != 0, text_or_null(obj, "completed_at"), u);
}

// The value is a bare boolean with no room for a time, so the NULL passed on makes mark_completed
// use the operation's date.
EngineResult<void> set_completed(SqlConn& conn, const FieldUpdate& u) {
  LET(completed, parse_bool_value(u.value));
  return mark_completed(conn, completed, SqlValue(), u);
}

// The archive's size: a JSON integer, else NULL, unreadable text included.
EngineResult<void> set_content_size(SqlConn& conn, const FieldUpdate& u) {
  // The result is kept in a plain variable, not unwrapped with LET, because LET would return the
  // parse error and leave the old size in place.
  auto v = parse_obj(u.value);
  const SqlValue size = u.value && v ? or_null(i64_of(*v)) : SqlValue();
  return run(conn, "UPDATE saved_pages SET content_size_bytes = ?1, updated_at = ?2 WHERE uuid = ?3",
             {size, u.ts, u.uuid});
}

EngineResult<void> move_page(SqlConn& conn, const FieldUpdate& u) {
  LET(list_uuid, parse_string_value(u.value));
  LET(list_id, resolve_id(conn, kListByUuid, list_uuid ? &*list_uuid : nullptr));
  // An unknown target list leaves the page where it is, with updated_at unchanged.
  if (!list_id) return {};
  TRY(run(conn, "UPDATE saved_pages SET reading_list_id = ?1, updated_at = ?2 WHERE uuid = ?3",
          {*list_id, u.ts, u.uuid}));
  return follow_deleted_list(conn, u.uuid);
}

// "complete" and "completed" are separate fields with different value shapes, an object and a bare
// boolean. The url has no setter: it is written on create and emptied by a delete.
constexpr auto kPageArms = std::to_array<FieldArm>({
    {"title", set_title},
    {"excerpt", set_excerpt},
    {"favicon", set_favicon},
    {"archived_at", set_archived_at},
    {"completed_at", set_completed_at},
    {"complete", set_complete},
    {"completed", set_completed},
    {"content_status", set_content_status},
    {"content_size_bytes", set_content_size},
    {"reading_list_uuid", move_page},
});

EngineResult<void> update_reading_list(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                       std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM reading_lists WHERE uuid = ?1", Gate::Standard, "reading_list",
                      kListArms, uuid, field, value, ts);
}

// A move into a reading list deleted before it (or after it, with no move
// between) that lost to a later move still takes the page with the list.
EngineResult<void> update_saved_page(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                     std::string_view ts) {
  static const std::string kStaleTarget =
      stale_move_target_sql("saved_page", "reading_lists", "$", "'reading_list_uuid'");
  // kStale holds a pointer to kStaleTarget, so the string must be static as well and be defined
  // first.
  static const StaleMove kStale{"reading_list_uuid", &kStaleTarget, delete_saved_page};
  return apply_update(conn, Gate::Standard, "saved_page", kPageArms, kStale, uuid, field, value, ts);
}

// Serves a page's own delete, the pages delete_list reaches through the history, and stale moves.
// The columns it empties match those in tombstone_list, so a page ends the same by either route;
// change both together.
EngineResult<void> delete_saved_page(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE saved_pages SET " TOMBSTONE_TIMES("saved_pages", "saved_page", "?1") ", url = '', title = '', excerpt = '', favicon = "
             "NULL WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
             {ts, uuid});
}

}  // namespace

EngineResult<void> apply_reading_list(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts) {
  return apply_op(conn, "reading_list", {create_list, update_reading_list, delete_list}, uuid, op, field, value, ts);
}

EngineResult<void> apply_saved_page(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts) {
  return apply_op(conn, "saved_page", {create_page, update_saved_page, delete_saved_page}, uuid, op, field, value, ts);
}

}  // namespace calyra_sync_engine::reading
