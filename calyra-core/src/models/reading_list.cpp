/*
 * Keeps reading lists in their own table, each with a sort position and a soft-delete mark. Reads
 * share select_from and from_row, so the selected column names and the fields they fill must
 * change together. Listing skips deleted rows, but get and get_by_uuid return them too, and
 * callers can tell by deleted_at. Deleting a list also deletes the saved pages in it.
 */
#include "calyra_core/models/reading_list.h"

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"

namespace calyra_core::models::reading_list {
namespace {

ReadingList from_row(const sql::Row& r) {
  return ReadingList{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .name = r.get<std::string>("name"),
      .position = r.get<std::int64_t>("position"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string("SELECT id, uuid, name, position, created_at, updated_at, deleted_at FROM reading_lists ")
      .append(rest);
}

}  // namespace

CoreResult<std::int64_t> add(const sql::Connection& conn, std::string_view name) {
  // A new list goes last, 1000 past the highest live position: after 1000 and 2000 comes 3000.
  // With no live list MAX gives NULL, which COALESCE turns into 0, so the first gets 1000.
  auto position = conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM reading_lists WHERE deleted_at IS NULL");
  if (!position) return fail(position.error());
  return detail::insert(conn, "INSERT INTO reading_lists (uuid, name, position) VALUES (?1, ?2, ?3)",
                        {new_uuid(), trim_ws(name), *position});
}

CoreResult<std::vector<ReadingList>> list(const sql::Connection& conn) {
  // The id settles ties between equal positions, so the order stays the same from call to call.
  return conn.query_map(select_from("WHERE deleted_at IS NULL ORDER BY position ASC, id ASC"), {}, from_row);
}

CoreResult<ReadingList> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<ReadingList> get_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(select_from("WHERE uuid = ?1"), {uuid}, from_row);
}

CoreResult<void> rename(const sql::Connection& conn, std::int64_t id, std::string_view name, std::string_view ts) {
  return detail::write(conn, "UPDATE reading_lists SET name = ?1, updated_at = ?3 WHERE id = ?2",
                       {trim_ws(name), id, ts});
}

CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // Both statements share one parameter list, ?1 as the list id and ?2 as the time. COALESCE is
  // there because SQLite's two-argument MAX gives NULL as soon as one argument is NULL. Pages
  // deleted earlier keep their own deletion time.
  return detail::write_all(
      conn,
      {// Blanked as every other device's applier leaves them.
       "UPDATE saved_pages SET deleted_at = ?2, updated_at = MAX(COALESCE(updated_at, ''), ?2), url = '', "
       "title = '', excerpt = '', favicon = NULL WHERE reading_list_id = ?1 AND deleted_at IS NULL",
       // The list's own update time is stamped when the caller records the delete.
       "UPDATE reading_lists SET deleted_at = ?2, name = '' WHERE id = ?1 AND deleted_at IS NULL"},
      {id, ts});
}

}  // namespace calyra_core::models::reading_list
