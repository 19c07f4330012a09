/*
 * Applies synced creates, updates and deletes to reading lists and the pages saved in them. The
 * two apply functions pass their create, update and delete steps to by_op. Unlike a create, which
 * reads one object, an update changes one named field, and each field has its own rule for a
 * missing value: skip the write, use a default, or store NULL. A page refers to its list by
 * numeric id, so list uuids are resolved before a page is created or moved. Deletes leave blanked
 * tombstones, and deleting a list takes its pages along.
 */
#include "calyra_sync_engine/reading.h"

#include "applier_kit.h"
#include "calyra_core/util.h"

namespace calyra_sync_engine::reading {
namespace {

using namespace kit;
using calyra_core::parse::parse_bool_value;
using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_optional_string_value;
using calyra_core::parse::parse_string_value;

// There is no deleted_at test, so a tombstoned list still resolves and only an unknown uuid gives
// no id.
constexpr std::string_view kResolveList = "SELECT id FROM reading_lists WHERE uuid = ?1";

EngineResult<void> create_list(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                               std::string_view ts) {
  KIT_LET(obj, parse_obj(value));
  const std::string name = text_key(obj, "name").value_or("Untitled");
  std::optional<std::int64_t> position = int_key(obj, "position");
  // Tombstones count as existing, so a late or repeated create does not bring back a deleted list
  // or overwrite a live one.
  KIT_LET(exists, calyra_core::util::exists(conn, "SELECT 1 FROM reading_lists WHERE uuid = ?1", uuid));
  if (exists) return {};
  // Only a missing position is computed; an explicit 0 is kept. The new list goes after the last
  // live one: with a highest position of 3000 it gets 4000, and with no live lists it gets 1000.
  // Tombstones do not push the number up.
  if (!position) {
    KIT_LET(next, next_position(conn, "SELECT COALESCE(MAX(position), 0) + 1000 FROM reading_lists "
                                      "WHERE deleted_at IS NULL", {}));
    position = next;
  }
  return run(conn, "INSERT INTO reading_lists (uuid, name, position, updated_at) VALUES (?1, ?2, ?3, ?4)",
             {uuid, name, *position, ts});
}

EngineResult<void> update_list(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> field_in,
                               std::optional<std::string_view> value, std::string_view ts) {
  KIT_LET(field, gated_field(conn, "reading_lists", uuid, field_in, ts));
  if (!field) return {};
  if (*field == "name") {
    KIT_LET(name, parse_string_value(value));
    // Without a usable name the stored one stays, so this update cannot reset a list to
    // "Untitled".
    if (!name) return {};
    return run(conn, "UPDATE reading_lists SET name = ?1, updated_at = ?2 WHERE uuid = ?3", {*name, ts, uuid});
  }
  if (*field == "position") {
    return run(conn, "UPDATE reading_lists SET position = ?1, updated_at = ?2 WHERE uuid = ?3",
               {calyra_core::parse::parse_i64_value(value), ts, uuid});
  }
  return unknown_field("reading_list", *field);
}

EngineResult<void> delete_list(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // Pages are matched through the list's uuid without asking whether the list is live, so a
  // repeated delete also catches pages that are still live under it. Pages already deleted keep
  // their first deletion time.
  KIT_TRY(run(conn,
              "UPDATE saved_pages SET deleted_at = ?1, updated_at = ?1, url = '', title = '', excerpt = '', "
              "favicon = NULL WHERE reading_list_id IN (SELECT id FROM reading_lists WHERE uuid = ?2) "
              "AND deleted_at IS NULL",
              {ts, uuid}));
  return run(conn,
             "UPDATE reading_lists SET deleted_at = ?1, updated_at = ?1, name = '' WHERE uuid = ?2 "
             "AND deleted_at IS NULL",
             {ts, uuid});
}

EngineResult<void> create_page(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                               std::string_view ts) {
  KIT_LET(obj, parse_obj(value));
  const std::optional<std::string> list_uuid = text_key(obj, "reading_list_uuid");
  // A page cannot stand without a list: a missing or unknown reading_list_uuid drops the create
  // without an error.
  if (!list_uuid) return {};
  KIT_LET(list_id, calyra_core::util::query_id(conn, kResolveList, *list_uuid));
  if (!list_id) return {};
  KIT_LET(exists, calyra_core::util::exists(conn, "SELECT 1 FROM saved_pages WHERE uuid = ?1", uuid));
  if (exists) return {};
  // completed_at is stored as given, so a page created as completed without it gets NULL, whereas
  // set_completed would fill in a day. A missing created_at takes ts, wrapped in std::string
  // because value_or needs something that converts implicitly to the optional's type. updated_at
  // is ts in either case.
  return run(conn,
             "INSERT INTO saved_pages (uuid, reading_list_id, url, title, excerpt, completed, completed_at, "
             "content_status, content_size_bytes, favicon, created_at, updated_at, archived_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
             {uuid, *list_id, text_key(obj, "url").value_or(""), text_key(obj, "title").value_or("Untitled"),
              text_key(obj, "excerpt").value_or(""), bool_key(obj, "completed").value_or(false),
              opt(text_key(obj, "completed_at")), text_key(obj, "content_status").value_or("pending"),
              opt(int_key(obj, "content_size_bytes")), opt(text_key(obj, "favicon")),
              text_key(obj, "created_at").value_or(std::string(ts)), ts, opt(text_key(obj, "archived_at"))});
}

// The statement of a page column whose value is one bound text or NULL.
EngineResult<void> set_page_column(SqlConn& conn, std::string_view sql, SqlValue v, std::string_view uuid,
                                   std::string_view ts) {
  // The sql passed in must number its placeholders as value, ts, uuid. The value may also be an
  // integer, as for the size and the list id.
  return run(conn, sql, {std::move(v), ts, uuid});
}

EngineResult<void> set_completed(SqlConn& conn, bool completed, std::optional<std::string> completed_at,
                                 std::string_view uuid, std::string_view ts) {
  // Clearing the flag clears the day as well, and a completed_at passed along with false is
  // ignored.
  if (!completed) {
    return run(conn, "UPDATE saved_pages SET completed = 0, completed_at = NULL, updated_at = ?1 WHERE uuid = ?2",
               {ts, uuid});
  }
  // A given completed_at wins; otherwise date() takes the calendar day from ts. The stored
  // completed_at is not consulted, so completing a page again replaces it.
  return run(conn,
             "UPDATE saved_pages SET completed = 1, completed_at = COALESCE(?1, date(?2)), updated_at = ?2 "
             "WHERE uuid = ?3",
             {opt(completed_at), ts, uuid});
}

// The size of the page archive: a JSON integer, NULL for anything else,
// unreadable text included.
SqlValue content_size(std::optional<std::string_view> value) {
  if (!value) return SqlValue();
  // The result is tested by hand here so that a parse failure turns into NULL instead of ending
  // the update with an error.
  auto v = parse_obj(value);
  return v ? opt(as_int(*v)) : SqlValue();
}

EngineResult<void> update_page(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> field_in,
                               std::optional<std::string_view> value, std::string_view ts) {
  KIT_LET(field, gated_field(conn, "saved_pages", uuid, field_in, ts));
  if (!field) return {};
  const std::string_view f = *field;
  if (f == "title") {
    KIT_LET(title, parse_string_value(value));
    // A missing title leaves the old one in place, unlike the excerpt and status below, which fall
    // back to a default.
    if (!title) return {};
    return set_page_column(conn, "UPDATE saved_pages SET title = ?1, updated_at = ?2 WHERE uuid = ?3", *title, uuid,
                           ts);
  }
  // No text means a reset: the excerpt becomes empty and the status goes back to "pending", the
  // same values create_page uses.
  if (f == "excerpt" || f == "content_status") {
    KIT_LET(text, parse_string_value(value));
    const std::string fallback = f == "excerpt" ? "" : "pending";
    return set_page_column(conn,
                           f == "excerpt" ? "UPDATE saved_pages SET excerpt = ?1, updated_at = ?2 WHERE uuid = ?3"
                                          : "UPDATE saved_pages SET content_status = ?1, updated_at = ?2 "
                                            "WHERE uuid = ?3",
                           text.value_or(fallback), uuid, ts);
  }
  // These columns may be NULL, so no text clears them; an archived page is unarchived this way.
  // Setting completed_at here does not touch the completed flag.
  if (f == "favicon" || f == "archived_at" || f == "completed_at") {
    KIT_LET(text, parse_optional_string_value(value));
    const std::string_view sql =
        f == "favicon"       ? "UPDATE saved_pages SET favicon = ?1, updated_at = ?2 WHERE uuid = ?3"
        : f == "archived_at" ? "UPDATE saved_pages SET archived_at = ?1, updated_at = ?2 WHERE uuid = ?3"
                             : "UPDATE saved_pages SET completed_at = ?1, updated_at = ?2 WHERE uuid = ?3";
    return set_page_column(conn, sql, opt(text), uuid, ts);
  }
  if (f == "complete") {
    KIT_LET(obj, parse_obj(value));
    // The flag and the day arrive together and are written in one statement. A missing flag counts
    // as false, so {"completed_at":"..."} alone marks the page as not completed and drops the day.
    return set_completed(conn, bool_key(obj, "completed").value_or(false), text_key(obj, "completed_at"), uuid, ts);
  }
  if (f == "completed") {
    KIT_LET(completed, parse_bool_value(value));
    // The bare flag carries no day, so true always stores the day of ts.
    return set_completed(conn, completed, std::nullopt, uuid, ts);
  }
  if (f == "content_size_bytes") {
    return set_page_column(conn, "UPDATE saved_pages SET content_size_bytes = ?1, updated_at = ?2 WHERE uuid = ?3",
                           content_size(value), uuid, ts);
  }
  if (f == "reading_list_uuid") {
    KIT_LET(list_uuid, parse_string_value(value));
    if (!list_uuid) return {};
    KIT_LET(list_id, calyra_core::util::query_id(conn, kResolveList, *list_uuid));
    // If the target list is unknown, the page stays in its present list.
    if (!list_id) return {};
    return set_page_column(conn, "UPDATE saved_pages SET reading_list_id = ?1, updated_at = ?2 WHERE uuid = ?3",
                           *list_id, uuid, ts);
  }
  return unknown_field("saved_page", f);
}

}  // namespace

EngineResult<void> apply_reading_list(SqlConn& conn, std::string_view uuid, std::string_view op,
                                      std::optional<std::string_view> field, std::optional<std::string_view> value,
                                      std::string_view ts) {
  return by_op(
      "reading_list", op, [&] { return create_list(conn, uuid, value, ts); },
      [&] { return update_list(conn, uuid, field, value, ts); }, [&] { return delete_list(conn, uuid, ts); });
}

EngineResult<void> apply_saved_page(SqlConn& conn, std::string_view uuid, std::string_view op,
                                    std::optional<std::string_view> field, std::optional<std::string_view> value,
                                    std::string_view ts) {
  return by_op(
      "saved_page", op, [&] { return create_page(conn, uuid, value, ts); },
      [&] { return update_page(conn, uuid, field, value, ts); },
      [&] {
        // Blanks the same columns as delete_list does for its pages; the two statements need to
        // stay in step when a content column is added.
        return run(conn,
                   "UPDATE saved_pages SET deleted_at = ?1, updated_at = ?1, url = '', title = '', excerpt = '', "
                   "favicon = NULL WHERE uuid = ?2 AND deleted_at IS NULL",
                   {ts, uuid});
      });
}

}  // namespace calyra_sync_engine::reading
