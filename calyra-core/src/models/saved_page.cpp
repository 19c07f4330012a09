/*
 * Stores web pages saved for later, each belonging to one reading list. Three marks on a row are
 * set apart from each other: completed with completed_at, archived_at, and deleted_at. The
 * listings pick their rows by those marks and share select_from and from_row with the single-page
 * lookups. Changes are single UPDATEs that stamp updated_at with the caller's ts, while
 * archived_at, and completed_at when none is given, come from SQLite's clock.
 */
#include "calyra_core/models/saved_page.h"

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"

namespace calyra_core::models::saved_page {
namespace {

// Fetches by column name, so a field added here needs its column in select_from too. The optional
// fields are those that may be NULL.
SavedPage from_row(const sql::Row& r) {
  return SavedPage{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .reading_list_id = r.get<std::int64_t>("reading_list_id"),
      .url = r.get<std::string>("url"),
      .title = r.get<std::string>("title"),
      .excerpt = r.get<std::string>("excerpt"),
      .completed = r.get<bool>("completed"),
      .completed_at = r.get<std::optional<std::string>>("completed_at"),
      .archived_at = r.get<std::optional<std::string>>("archived_at"),
      .content_status = r.get<std::string>("content_status"),
      .content_size_bytes = r.get<std::optional<std::int64_t>>("content_size_bytes"),
      .favicon = r.get<std::optional<std::string>>("favicon"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string(
             "SELECT id, uuid, reading_list_id, url, title, excerpt, completed, completed_at, archived_at, "
             "content_status, content_size_bytes, favicon, created_at, updated_at, deleted_at FROM saved_pages ")
      .append(rest);
}

}  // namespace

CoreResult<std::int64_t> add(const sql::Connection& conn, std::int64_t reading_list_id, std::string_view url,
                             std::string_view title) {
  // The test runs on the trimmed text, so a url of blanks alone is refused, while a blank title is
  // stored as an empty one.
  std::string trimmed_url = trim_ws(url);
  if (trimmed_url.empty()) return fail(CoreError::invalid_arg("url cannot be empty"));
  return detail::insert(conn, "INSERT INTO saved_pages (uuid, reading_list_id, url, title) VALUES (?1, ?2, ?3, ?4)",
                        {new_uuid(), reading_list_id, trimmed_url, trim_ws(title)});
}

// There is no deleted_at test here or in get_by_uuid, so a page removed by delete_ still comes
// back, with its texts blanked.
CoreResult<SavedPage> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<SavedPage> get_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(select_from("WHERE uuid = ?1"), {uuid}, from_row);
}

// Archived pages are included; only deleted ones are left out.
CoreResult<std::vector<SavedPage>> list_all(const sql::Connection& conn) {
  return conn.query_map(select_from("WHERE deleted_at IS NULL ORDER BY created_at DESC, id DESC"), {}, from_row);
}

CoreResult<std::vector<SavedPage>> list_for_list(const sql::Connection& conn, std::int64_t reading_list_id) {
  return list_for_list_with(conn, reading_list_id, false);
}

CoreResult<std::vector<SavedPage>> list_for_list_with(const sql::Connection& conn, std::int64_t reading_list_id,
                                                      bool include_archived) {
  // The test archived_at IS NOT NULL yields 0 or 1, so ascending order puts unarchived pages first
  // and archived ones after them, each group newest first.
  if (include_archived)
    return conn.query_map(select_from("WHERE reading_list_id = ?1 AND deleted_at IS NULL "
                                      "ORDER BY (archived_at IS NOT NULL) ASC, created_at DESC, id DESC"),
                          {reading_list_id}, from_row);
  return conn.query_map(select_from("WHERE reading_list_id = ?1 AND deleted_at IS NULL AND archived_at IS NULL "
                                    "ORDER BY created_at DESC, id DESC"),
                        {reading_list_id}, from_row);
}

CoreResult<std::vector<SavedPage>> list_created_in_range(const sql::Connection& conn, std::string_view from,
                                                         std::string_view to) {
  // The range takes in its start but not its end, so back-to-back ranges share no page: one
  // created exactly at the border falls in the later range alone. Both bounds must be written in
  // the form created_at has, as they are compared as they stand.
  return conn.query_map(select_from("WHERE deleted_at IS NULL AND archived_at IS NULL "
                                    "AND created_at >= ?1 AND created_at < ?2 ORDER BY created_at ASC, id ASC"),
                        {from, to}, from_row);
}

CoreResult<std::vector<SavedPage>> list_completed_in_range(const sql::Connection& conn, std::string_view from,
                                                           std::string_view to) {
  // Unlike the created range, BETWEEN takes in both ends. set_completed may store a bare day, and
  // a page completed on the very day given as the end is still listed.
  return conn.query_map(
      select_from("WHERE deleted_at IS NULL AND archived_at IS NULL AND completed_at IS NOT NULL "
                  "AND completed_at BETWEEN ?1 AND ?2 ORDER BY completed_at ASC, id ASC"),
      {from, to}, from_row);
}

CoreResult<std::unordered_map<std::int64_t, std::int64_t>> unread_counts(const sql::Connection& conn) {
  // Columns are read by index, as COUNT(*) has no alias. A list without unread pages forms no
  // group and so has no key in the map; callers must take a missing key as 0.
  auto rows = conn.query_map(
      "SELECT reading_list_id, COUNT(*) FROM saved_pages "
      "WHERE completed = 0 AND deleted_at IS NULL AND archived_at IS NULL GROUP BY reading_list_id",
      {}, [](const sql::Row& r) { return std::pair(r.get<std::int64_t>(0), r.get<std::int64_t>(1)); });
  if (!rows) return fail(rows.error());
  return std::unordered_map<std::int64_t, std::int64_t>(rows->begin(), rows->end());
}

CoreResult<void> move_to_list(const sql::Connection& conn, std::int64_t id, std::int64_t reading_list_id,
                              std::string_view ts) {
  return detail::write(conn,
                       "UPDATE saved_pages SET reading_list_id = ?1, updated_at = ?3 WHERE id = ?2",
                       {reading_list_id, id, ts});
}

CoreResult<void> set_archived(const sql::Connection& conn, std::int64_t id, bool archived, std::string_view ts) {
  // Archiving a page again moves archived_at to the current time, which datetime('now') gives in
  // UTC.
  if (archived)
    return detail::write(
        conn, "UPDATE saved_pages SET archived_at = datetime('now'), updated_at = ?2 WHERE id = ?1",
        {id, ts});
  return detail::write(conn, "UPDATE saved_pages SET archived_at = NULL, updated_at = ?2 WHERE id = ?1",
                       {id, ts});
}

CoreResult<void> set_favicon(const sql::Connection& conn, std::int64_t id, const std::optional<std::string>& favicon,
                             std::string_view ts) {
  // An empty optional clears the stored icon to NULL.
  return detail::write(conn, "UPDATE saved_pages SET favicon = ?1, updated_at = ?3 WHERE id = ?2",
                       {favicon, id, ts});
}

CoreResult<void> set_completed(const sql::Connection& conn, std::int64_t id, bool completed,
                               const std::optional<std::string>& completed_at, std::string_view ts) {
  // Without a completed_at, COALESCE takes today's date, in UTC and with no time of day. Clearing
  // the mark drops the date too, so that list_completed_in_range does not return a page that is
  // unread again.
  if (completed)
    return detail::write(conn,
                         "UPDATE saved_pages SET completed = 1, completed_at = COALESCE(?2, date('now')), "
                         "updated_at = ?3 WHERE id = ?1",
                         {id, completed_at, ts});
  return detail::write(
      conn, "UPDATE saved_pages SET completed = 0, completed_at = NULL, updated_at = ?2 WHERE id = ?1",
      {id, ts});
}

CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // The deleted_at test makes a repeated delete match nothing, so the first deletion time stays.
  // The row itself remains with its uuid, so get_by_uuid still finds it.
  return detail::write(conn,
                       // Blanked as every other device's applier leaves it.
                       "UPDATE saved_pages SET deleted_at = ?2, updated_at = ?2, url = '', title = '', excerpt = '', "
                       "favicon = NULL WHERE id = ?1 AND deleted_at IS NULL",
                       {id, ts});
}

}  // namespace calyra_core::models::saved_page
